#pragma once

#include "capture/VisitJapanKeySet.h"
#include "capture/VisitJapanQR.h"
#include "core/KestrelSettings.h"
#include "sales_desk/SettingsWindowHooks.h"

#include <QDateTime>
#include <QDialog>
#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class LongTextRows;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QUrl;
class TkstlCustomerDForm;

// The settings window "Kestrel 設定". Its controls edit the settings object and show it; a value
// set from code moves the control and runs the same action as the user's change. It reads
// "Kestrel.ini" and the printer file when it is created, writes them back on "閉じる" and when it
// is destroyed, and opens the databases for the chosen mode.
class TkstlProForm : public QDialog {
    Q_OBJECT

public:
    // Without settings: the program's (KestrelSettings::instance()).
    explicit TkstlProForm(KestrelSettings *settings = nullptr, QWidget *parent = nullptr);
    ~TkstlProForm() override;

    static SettingsWindowHooks &hooks();
    // "Kestrel.prn" beside the settings file.
    QString printerFilePath() const;

    KestrelSettings *settings() const { return m_settings; }

    // Read the settings file into the settings and apply the mode; raise AppError on an unreadable file.
    void ReadINIFile();
    // Write the settings back; raise AppError when the file cannot be written.
    void WriteINIFile();
    // The headquarters password.
    QString GetPassword() const;
    // A normal Firebird server runs on the main PC ([DB] No_Emb_Mode "1" or "True").
    bool NoEmbMode() const;

    // (Re)open the databases for the checked mode (the button "データベース接続切替"): the
    // openDatabases hook does the work.
    void DBOpenButtonClick(QObject *sender);
    // What the connection takes from this window: the mode, folders, servers and accounts.
    DatabaseConnectionSettings connectionSettings() const;
    // Enable the controls that depend on the mode.
    void Resist_LocalRadioButtonClick();
    // The customer display follows the setting CustomerD: made (owned by this window) and turned
    // to the main window's page and language when it is on, freed when it is off.
    void CustomerDCheckBoxClick();
    TkstlCustomerDForm *customerDisplay() const { return m_customerDisplay.get(); }

    // The checked mode radio button; none when the file checks no mode.
    QRadioButton *checkedModeButton() const;
    // The mode radio button that was checked at the last connect.
    QRadioButton *prevDbCheckObject() const { return m_prevDbCheckObject; }

    // RestoreFileLEdit.
    QString restoreFileName() const;
    void setRestoreFileName(const QString &path);
    // Enables or disables a button whose action another part owns (BackUpButton, RestoreButton).
    void setHookedButtonEnabled(const QString &name, bool enabled);

    // Selects the page of that object name, then shows the window modally.
    void showPage(const QString &pageName);
    // The code-table and liquor-rate date labels; no rate text leaves that label as it is.
    void setCodeDateLabels(const QString &codeUpdate, const std::optional<QString> &lqTaxRate);
    // The code refresh button: a reconnect it asks for tells only a failure.
    QObject *codeRefreshButton() const;
    // The certificate page's date label.
    void setClientCertDateText(const QString &text);
    QString clientCertDateText() const { return m_clientCertDateText; }

    // The client certificate's end of validity; invalid until it could be read.
    QDateTime ClientCertDeadLineDate;
    // The Visit Japan Web key set's text.
    QString VisitJapanQR_Secret;
    // The key file in use ([Pro] VJW_Key); empty while no key set is loaded.
    QString VisitJapanQR_KeyFileName() const;
    // Loads the key set from the file, or downloads it and writes the key file when there is no such
    // file, waiting in a local event loop; warns when the request failed and updates the notice. A
    // failed download keeps the key file in use.
    KeySetLoadOutcome Load_VisitJapan_Key(const QString &AFilename);
    // The same load without waiting for a download (the one at the window's creation).
    void startLoadVisitJapanKey(const QString &AFilename);
    // "Visit Japan Web 2次元コード用公開鍵再取得": a new download, then whether it gave a key file.
    void Button10Click();
    // A code reader on this window's key set; a key id the set lacks downloads it once.
    VisitJapanQRReader visitJapanQRReader();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    QWidget *buildShopPage();
    QWidget *buildCertificatePage();
    QWidget *buildDatabasePage();
    QWidget *buildOperationsPage();
    QWidget *buildPrinterPage();
    QWidget *buildAboutPage();
    QWidget *buildBottomArea();

    QLineEdit *lineEdit(const char *name, SettingKey key);
    QCheckBox *checkBox(const char *name, const QString &caption, SettingKey key);
    QComboBox *comboBox(const char *name, const QStringList &items, SettingKey key);
    QPushButton *button(const char *name, const QString &caption);
    QRadioButton *modeButton(const char *name, const QString &caption, SettingKey key);

    void FormCreate();
    void settingChanged(SettingKey key);
    void idFieldChanged(QLineEdit *edit);
    void showSendPauseWarning();
    void updateEngineLabel();
    void TabSheet6Show();
    // The about page's licence text, its library versions as of now (libcurl's once loaded).
    void showLicenceText();
    void Button3Click();
    void Button1Click();
    void Button2Click();
    void Button4Click();
    void openLink(SettingKey address);
    bool openUrl(const QUrl &url);
    void runHookedButton(const QString &name);
    VisitJapanKeyLoader &keyLoader();
    void applyKeyLoad(const KeySetLoadOutcome &outcome);

    KestrelSettings *m_settings;
    QRadioButton *m_prevDbCheckObject = nullptr;
    bool m_shownOnce = false;

    QTabWidget *m_pages = nullptr;
    QWidget *m_operationsPage = nullptr;
    QWidget *m_aboutPage = nullptr;
    QRadioButton *m_local = nullptr;
    QRadioButton *m_server = nullptr;
    QRadioButton *m_browse = nullptr;
    QButtonGroup *m_paperGroup = nullptr;
    QLineEdit *m_localDbEdit = nullptr;
    LongTextRows *m_longTextRows = nullptr;
    QLabel *m_printerNameLabel = nullptr;
    QLabel *m_engineLabel = nullptr;
    QLabel *m_clientCertDateLabel = nullptr;
    QString m_clientCertDateText = QStringLiteral("----/--/-- --:--:--"); // no certificate read yet
    QLabel *m_codeUpdateDateLabel = nullptr;
    QLabel *m_lqTaxRateDateLabel = nullptr;
    QPlainTextEdit *m_licenseMemo = nullptr;
    QString m_ownLicenceTerms; // "Kestrel License.txt" beside the program
    QPushButton *m_closeButton = nullptr;
    std::map<SettingKey, QWidget *> m_bound;
    std::unique_ptr<VisitJapanKeyLoader> m_keyLoader;
    std::unique_ptr<TkstlCustomerDForm> m_customerDisplay;
};
