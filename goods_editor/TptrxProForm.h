#pragma once

#include "goods_editor/PantrixSettings.h"

#include <QDialog>
#include <functional>

class PantrixDatabase;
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
};
