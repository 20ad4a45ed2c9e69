#pragma once

#include <QDialog>

class QLineEdit;

// "Kestrel": the new title of a goods-button page. One of the windows created at start-up; it lives
// until the program ends.
class TkstlPCNameForm : public QDialog {
    Q_OBJECT

public:
    explicit TkstlPCNameForm(QWidget *parent = nullptr);

    void setPageTitle(const QString &title);
    QString pageTitle() const;

private:
    QLineEdit *m_edit = nullptr;
};
