#pragma once

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// The password prompt of the backup and the restore. The caller sets the label; OK is enabled only
// while the field holds something.
class TkstlBackupRestorePassForm : public QDialog {
    Q_OBJECT

public:
    explicit TkstlBackupRestorePassForm(QWidget *parent = nullptr);

    void setLabelText(const QString &text);
    // A fixed second label (Pantrix's prompt has one); empty: none.
    void setNoteText(const QString &text);
    QString password() const;

    // Shows the prompt modally; the typed text, or nothing when it was closed without OK.
    std::optional<QString> ask(const QString &labelText);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void PassLEditChange();
    void Button1Click();

    QLabel *m_label = nullptr;
    QLabel *m_note = nullptr;
    QLineEdit *m_pass = nullptr;
    QPushButton *m_ok = nullptr;
};
