#pragma once

#include "goods_editor/PantrixSettings.h"

#include <QDateTime>
#include <QDialog>
#include <functional>
#include <optional>

class BackupRestoreFlow;
class PantrixDatabase;
class TBackupSplashForm;
class TptrxBackupRestorePassForm;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QUrl;
class TPtrxMainForm;
class TptrxCSVImportForm;

// Pantrix's settings window ("Pantrix　プロパティ"). Its controls are the settings in memory: it
// reads Pantrix.ini when it is made (and connects), and writes it when it is destroyed.
class TptrxProForm : public QDialog {
    Q_OBJECT

public:
    static const QString kRestoreEnded; // "リストア手続きを終了しました。"
    static const QString kToolNotStarted; // "起動に失敗しました"
    static QStringList goodsTables(); // a restored goods database has them

    TptrxProForm(PantrixSettings &settings, PantrixDatabase &database, TPtrxMainForm *mainForm,
        TptrxCSVImportForm *importForm, QWidget *parent = nullptr);
    ~TptrxProForm() override;

    // Tests replace the shell's "open" of the links.
    static void setUrlOpener(std::function<bool(const QUrl &)> opener);

    // The settings as the controls hold them.
    PantrixSettingsValues values() const;
    bool NoEmbMode() const { return m_noEmbMode; }

    // The connect: the button's own click reports success, every other caller only failures.
    void Button1Click(QObject *sender);
    // Backup (also run by the main window's close) and restore of the folder's qn_goods.gdb.
    void Button4Click();
    void Button5Click();
    QString backupFolder() const;

    // The splash and the prompt are made after this window; the window table hands them over.
    void setBackupWindows(TBackupSplashForm *splash, TptrxBackupRestorePassForm *prompt);
    // Tests replace the prompt (the typed text, nothing when closed), the clock and the tool.
    void setPasswordPrompt(std::function<std::optional<QString>(const QString &label)> prompt)
    {
        m_passwordPrompt = std::move(prompt);
    }
    void setBackupClock(std::function<QDateTime()> clock) { m_backupClock = std::move(clock); }
    void setGbak(const QString &gbak) { m_gbak = gbak; }
    void Button6Click();
    void Button7Click();
    // Opens the liquor-tax page of this index (0 to 2) of the configured site.
    void LinkLabel1LinkClick(int index);

private:
    void ReadINIFile();
    void WriteINIFile();
    QWidget *makeDatabasePage();
    QWidget *makeBackupPage();
    QWidget *makeLinksPage();
    BackupRestoreFlow backupFlow(QPushButton *button);

    PantrixSettings &m_settings;
    PantrixDatabase &m_database;
    TPtrxMainForm *m_mainForm;
    TptrxCSVImportForm *m_importForm;
    bool m_noEmbMode = false;
    QString m_taxAgencySite;

    QTabWidget *m_pages = nullptr;
    QRadioButton *m_localRadio = nullptr;
    QRadioButton *m_serverRadio = nullptr;
    QLineEdit *m_localDbName = nullptr;
    QLineEdit *m_serverDbName = nullptr;
    QLineEdit *m_goodsId = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_pass = nullptr;
    QPushButton *m_connectButton = nullptr;
    QLineEdit *m_backupFolder = nullptr;
    QLineEdit *m_restoreFile = nullptr;
    QPushButton *m_backupButton = nullptr;
    QPushButton *m_restoreButton = nullptr;
    TBackupSplashForm *m_splash = nullptr;
    TptrxBackupRestorePassForm *m_passForm = nullptr;
    std::function<std::optional<QString>(const QString &)> m_passwordPrompt;
    std::function<QDateTime()> m_backupClock;
    QString m_gbak = QStringLiteral("gbak");
};
