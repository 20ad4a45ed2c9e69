#pragma once

#include <QString>

// Which of the two mode radio buttons is checked; None when the file sets neither.
enum class PantrixDbMode { Local, Server, None };

struct PantrixSettingsValues {
    PantrixDbMode mode = PantrixDbMode::Local;
    QString localDbName; // folder of kstl.gdb and qn_goods.gdb in local mode
    QString serverDbName; // host/port:folder of both files in server mode
    QString goodsDbId; // kept and written, used by nothing
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString backupFolder;
    bool lqAutoCalc = false;
    bool janAdd = true;
    bool janDigit = true;
    bool noEmbMode = false; // read only, never written
    QString taxAgencySite; // [Endpoint] TaxAgency: the site of the liquor-tax links
};

// Pantrix's settings file "Pantrix.ini" in the Kestrel data folder. The password is stored only in
// the protected form; an older plain value is read as it is and protected at the next write, and a
// protected value this user cannot read is written back unchanged while no new one is typed.
class PantrixSettings {
public:
    // "<KestrelDataFolder>/Pantrix.ini". Raises AppError when there is no usable data folder.
    static QString defaultPath();
    // The defaults of a missing file: local mode, "<data>/deVudu/DB/", "SYSDBA", an empty password,
    // "<data>/deVudu/db-backup/".
    static PantrixSettingsValues defaults();

    explicit PantrixSettings(QString path = defaultPath(), QString keyFile = {});

    QString path() const { return m_path; }

    // Raises AppError when the file exists but cannot be read.
    PantrixSettingsValues read();
    // Re-reads the file and changes only its own keys. Raises AppError when it cannot be written.
    void write(const PantrixSettingsValues &values);

private:
    QString m_path;
    QString m_keyFile;
    QString m_unreadablePassword; // a protected value of another user or key, kept as it is
};
