#pragma once

#include <QDialog>

class QCheckBox;

// The CSV import window. For now it holds the three reading options that Pantrix.ini keeps.
class TptrxCSVImportForm : public QDialog {
    Q_OBJECT

public:
    explicit TptrxCSVImportForm(QWidget *parent = nullptr);

    bool lqAutoCalc() const;
    bool janAdd() const;
    bool janDigit() const;
    void setOptions(bool lqAutoCalc, bool janAdd, bool janDigit);

private:
    QCheckBox *m_lqAutoCalc = nullptr;
    QCheckBox *m_janAdd = nullptr;
    QCheckBox *m_janDigit = nullptr;
};
