#pragma once

#include "core/KestrelSettingsValues.h"
#include "shared/ProtectedText.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

#include <initializer_list>
#include <memory>

class IniFile;
class QTemporaryDir;

// Kestrel's settings: the values of "Kestrel.ini" and the few kept in memory only. The settings
// window edits them; every other part reads them here (worker threads from a values() copy). A
// change, from the window or from code alike, emits changed() once, and whoever applies a setting
// (notices, tray icon, customer display, goods lines) does it from that signal.
//
// Changed from the main thread only; values() may be called from any thread.
//
// Passwords are kept in memory as text and written only in the protected form of ProtectedText;
// an older plain or scrambled value is read and protected at the next write.
class KestrelSettings : public QObject {
    Q_OBJECT

public:
    KestrelSettings(QString iniPath, ProtectedText protector, QObject *parent = nullptr);
    ~KestrelSettings() override;

    // The program's settings on "Kestrel.ini" in KestrelDataFolder(), made on first use (not read
    // yet: load() does that). Raises AppError when there is no usable data folder.
    static KestrelSettings *instance();
    // Replaces the program's settings by fresh ones on a file and key in a temporary folder (tests).
    static KestrelSettings *createTempInstance();

    QString fileName() const { return m_iniPath; }

    // A copy of every value, for a worker thread. Callable from any thread.
    KestrelSettingsValues values() const;

    QVariant value(SettingKey key) const;
    QString text(SettingKey key) const { return value(key).toString(); }
    int integer(SettingKey key) const { return value(key).toInt(); }
    bool flag(SettingKey key) const { return value(key).toBool(); }
    QDate date(SettingKey key) const { return value(key).toDate(); }
    DbMode dbMode() const { return values().dbMode(); }
    bool isMainPc() const { return dbMode() == DbMode::MainPc; }
    bool sendToTestServer() const { return values().sendToTestServer(); }

    // Emits changed() when the value differs. Checking one of the three mode keys unchecks the
    // other two, as radio buttons do.
    void set(SettingKey key, const QVariant &value);
    void setDbMode(DbMode mode);

    // Reads the file; a missing file, section or key, or a value that cannot be read, gives the
    // default. Raises AppError when the file exists but cannot be read. A damaged file (a NUL
    // byte, bytes that are no UTF-8) gives what its intact lines hold and is noted damaged
    // (DamagedFiles.h); the caller tells the user.
    void load();
    // Whether the last load found the file damaged.
    bool loadedDamaged() const { return m_loadedDamaged; }
    // Writes the settings window's keys (all but the read-only and own-window ones). The file is
    // re-read first, so keys written by others stay. After a damaged load only the keys set since
    // then are written (a default never replaces a value that could not be read), and the damaged
    // file is first kept beside the new one. Raises AppError when it cannot be written.
    void save();
    // Writes only the given keys: for the windows that keep a few keys of their own.
    void saveKeys(std::initializer_list<SettingKey> keys);

signals:
    void changed(SettingKey key);

private:
    void assign(SettingKey key, const QVariant &value);
    QVariant read(const IniFile &ini, SettingKey key);
    void write(IniFile &ini, SettingKey key);
    QString storedPassword(SettingKey key);
    bool changedSinceLoad(SettingKey key) const;

    QString m_iniPath;
    ProtectedText m_protector;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    mutable QMutex m_mutex;
    KestrelSettingsValues m_values;
    // The protected form last read or written, reused while the password stays the same.
    QHash<int, std::pair<QString, QString>> m_protectedForms;
    // Protected values this user's key cannot read; written back unchanged until a new password is set.
    QHash<int, QString> m_unreadable;
    bool m_loading = false;
    bool m_loadedDamaged = false;
    QSet<int> m_changedSinceLoad; // under m_mutex
};
