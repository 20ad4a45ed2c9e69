#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// An INI settings file in UTF-8 with section and key names compared without regard to case.
// Reads see the file as it was loaded plus this object's own writes. save() re-reads the file,
// applies only the keys this object wrote or deleted since its last save, and replaces the file
// atomically, so two owners of one file never undo each other's keys.
class IniFile {
public:
    // Loads the file when it exists; a missing file reads as empty. Raises AppError when an
    // existing file cannot be read.
    explicit IniFile(const QString &path);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    QString path() const { return m_path; }
    // True when the file could not be read whole (a NUL byte, bytes that are no UTF-8): only its
    // intact lines were read, and the file was noted damaged (DamagedFiles.h). The first save
    // keeps the damaged file as "<name>.damaged" before it writes the new one.
    bool damaged() const;

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // Decimal, or hexadecimal after "$" or "0x"; the default when absent or not a number.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    qint64 readInt64(const QString &section, const QString &key, qint64 defaultValue) const;
    // Any integer but 0 is true; the default when absent or not a number.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Line breaks in a value are written as spaces: a value can never add lines to the file.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, qint64 value);
    void writeBool(const QString &section, const QString &key, bool value); // "1" / "0"
    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

    bool hasUnsavedChanges() const { return !m_changes.empty(); }
    // Writes this object's changes into the current file (creating its folder when missing).
    // Does nothing without changes. Raises AppError when the file cannot be read or written.
    void save();
    // Re-reads the file and applies the changes not yet saved on top of it.
    void reload();

private:
    struct Document;
    struct Change {
        QString section;
        std::optional<QString> key; // none: the whole section is erased
        std::optional<QString> value; // none: the key is deleted
    };

    std::unique_ptr<Document> loadDocument() const;
    static void apply(Document &doc, const Change &change);
    void record(Change change);

    QString m_path;
    std::unique_ptr<Document> m_doc;
    std::vector<Change> m_changes;
};
