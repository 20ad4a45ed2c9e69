/*
 * Reads and edits an INI settings file through an in-memory SimpleIni document, and logs each
 * write as a change that can be replayed on a newer copy of the file. The read methods query the
 * document directly. The write and delete methods all go through record(), which applies the
 * change to the document and appends it to the log. reload() and save() load a fresh document,
 * replay the log on it and then swap it in; save() also writes it to disk and empties the log. A
 * process-wide mutex orders the saves; an IniFile object itself has no lock.
 */
#include "shared/IniFile.h"

#include "shared/AppError.h"
#include "shared/DamagedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

#include <limits>

// Only the UTF-8 interface of SimpleIni is used; its wide-character converters stay out, and its
// template bodies are compiled here rather than taken from the packaged library.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

struct IniFile::Document {
    CSimpleIniA ini { true /* UTF-8 */, false /* one value per key */, false /* no multi-line values */ };
    bool damaged = false; // only the intact lines of the file were read
    // Without this SimpleIni writes "key = value"; with it the line is "key=value".
    Document() { ini.SetSpaces(false); }
};

namespace {

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// Takes off one sign, then one hexadecimal prefix, and converts the remaining digits: "-$1F"
// becomes negative, then base 16, then 31, and returns -31. Text after the digits, or a magnitude
// beyond qint64, gives no value.
std::optional<qint64> parseInteger(const QString &text)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        t.remove(0, 1);
        base = 16;
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        t.remove(0, 2);
        base = 16;
    }
    // toLongLong would accept a sign of its own, so "--5" or "$-5" would pass as a number without
    // this test. A lone "-" or "$" ends here as empty text.
    if (t.isEmpty() || t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        return std::nullopt;
    bool ok = false;
    const qint64 value = t.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    return negative ? -value : value;
}

// The lines of a damaged file that can be read safely: those without a NUL byte or broken UTF-8.
// A damaged section header takes its keys with it, so that none of them lands in another section.
QByteArray intactLines(const QByteArray &data)
{
    QByteArray kept;
    bool inDamagedSection = false;
    for (const QByteArray &line : data.split('\n')) {
        QByteArray start = line;
        // NUL bytes are removed from a copy only, so that a header with a NUL before its bracket
        // is still recognised as a header.
        start.replace('\0', QByteArray());
        const bool header = start.trimmed().startsWith('[');
        if (IsDamagedText(line)) {
            // A damaged key line is dropped alone. A damaged header starts a skip that lasts until
            // the next intact header.
            inDamagedSection = inDamagedSection || header;
            continue;
        }
        if (header)
            inDamagedSection = false;
        if (!inDamagedSection)
            kept += line + '\n';
    }
    return kept;
}

// A function-local static is built on first use, and the language makes that thread-safe.
QMutex &saveMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

// loadDocument() reads m_path, so the path must be initialised first; the declaration order in the
// class ensures that.
IniFile::IniFile(const QString &path)
    : m_path(path)
    , m_doc(loadDocument())
{
}

// Defined here because the unique_ptr needs the complete Document type to delete it.
IniFile::~IniFile() = default;

bool IniFile::damaged() const
{
    return m_doc->damaged;
}

// Builds a new document from the disk and leaves m_doc untouched, so a caller that gets an
// exception still has its old state.
std::unique_ptr<IniFile::Document> IniFile::loadDocument() const
{
    auto doc = std::make_unique<Document>();
    QFile file(m_path);
    if (!file.exists())
        return doc;
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(
            QStringLiteral("設定ファイル「%1」を読み込めません。\r\n%2").arg(m_path, file.errorString()));
    const QByteArray data = file.readAll();
    // readAll() returns whatever it got before an error, so a partial read shows only in the
    // file's error state.
    if (file.error() != QFileDevice::NoError)
        throw AppError(
            QStringLiteral("設定ファイル「%1」を読み込めません。\r\n%2").arg(m_path, file.errorString()));
    doc->damaged = IsDamagedText(data);
    if (doc->damaged)
        NoteDamagedFile(m_path);
    const QByteArray text = doc->damaged ? intactLines(data) : data;
    if (doc->ini.LoadData(text.constData(), static_cast<size_t>(text.size())) < 0)
        throw AppError(QStringLiteral("設定ファイル「%1」を読み込めません。").arg(m_path));
    return doc;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    // Asking with a null default separates an absent key from an empty one: "key=" gives the empty
    // text, not defaultValue.
    const char *value = m_doc->ini.GetValue(utf8(section).constData(), utf8(key).constData(), nullptr);
    return value ? QString::fromUtf8(value) : defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const qint64 value = readInt64(section, key, defaultValue);
    // A number that fits qint64 but not int gives the default instead of a truncated value:
    // 3000000000 is refused here.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return defaultValue;
    return static_cast<int>(value);
}

qint64 IniFile::readInt64(const QString &section, const QString &key, qint64 defaultValue) const
{
    if (!valueExists(section, key))
        return defaultValue;
    return parseInteger(readString(section, key)).value_or(defaultValue);
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    // The default travels as 1 or 0 through the integer parser, so a text such as "true" is not a
    // number and yields the default.
    return readInt64(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const QString &section) const
{
    return m_doc->ini.GetSection(utf8(section).constData()) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return m_doc->ini.GetValue(utf8(section).constData(), utf8(key).constData(), nullptr) != nullptr;
}

QStringList IniFile::sections() const
{
    CSimpleIniA::TNamesDepend names;
    m_doc->ini.GetAllSections(names);
    // SimpleIni hands out names in its own sorted order; sorting by load order restores the order
    // of the file.
    names.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList result;
    for (const auto &entry : names)
        result << QString::fromUtf8(entry.pItem);
    return result;
}

QStringList IniFile::keys(const QString &section) const
{
    CSimpleIniA::TNamesDepend names;
    // An unknown section leaves the list empty, so the result is an empty list and no error.
    m_doc->ini.GetAllKeys(utf8(section).constData(), names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList result;
    for (const auto &entry : names)
        result << QString::fromUtf8(entry.pItem);
    return result;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    QString clean = value;
    // The pair goes first so that it becomes one space: "a\r\nb" is stored as "a b", not with two
    // spaces.
    clean.replace(QLatin1String("\r\n"), QLatin1String(" "));
    clean.replace(QLatin1Char('\r'), QLatin1Char(' '));
    clean.replace(QLatin1Char('\n'), QLatin1Char(' '));
    record({ section, key, clean });
}

void IniFile::writeInteger(const QString &section, const QString &key, qint64 value)
{
    record({ section, key, QString::number(value) });
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    record({ section, key, value ? QStringLiteral("1") : QStringLiteral("0") });
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    record({ section, key, std::nullopt });
}

void IniFile::eraseSection(const QString &section)
{
    record({ section, std::nullopt, std::nullopt });
}

void IniFile::record(Change change)
{
    // The change is applied before it is moved into the log, since it is empty afterwards. Reads
    // therefore see it at once, saved or not.
    apply(*m_doc, change);
    m_changes.push_back(std::move(change));
}

// Serves both the live document and the fresh one of reload() and save(), so a replay in log order
// gives the same result as the original calls.
void IniFile::apply(Document &doc, const Change &change)
{
    const QByteArray section = utf8(change.section);
    if (!change.key) {
        doc.ini.Delete(section.constData(), nullptr);
        return;
    }
    const QByteArray key = utf8(*change.key);
    // SetValue creates a missing section or key. The false given to Delete keeps a section whose
    // last key has gone.
    if (change.value)
        doc.ini.SetValue(section.constData(), key.constData(), utf8(*change.value).constData());
    else
        doc.ini.Delete(section.constData(), key.constData(), false);
}

void IniFile::reload()
{
    auto doc = loadDocument();
    for (const Change &change : m_changes)
        apply(*doc, change);
    // Reached only when loading and replaying succeeded. The log stays, because these changes are
    // still not on disk.
    m_doc = std::move(doc);
}

void IniFile::save()
{
    if (m_changes.empty())
        return;
    // Writers of one process take turns, so no re-read misses a write still being committed.
    QMutexLocker lock(&saveMutex());
    // The file is read again inside the lock, so keys that another owner has saved since this
    // object loaded are carried over.
    auto doc = loadDocument();
    for (const Change &change : m_changes)
        apply(*doc, change);
    // The damaged file stays beside the new one for the user to look at.
    if (doc->damaged)
        KeepDamagedCopy(m_path);

    // The document is rendered to memory first; false leaves out the UTF-8 byte order mark.
    std::string text;
    if (doc->ini.Save(text, false) < 0)
        throw AppError(QStringLiteral("設定ファイル「%1」を書き込めません。").arg(m_path));

    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("フォルダ「%1」を作成できません。").arg(folder));
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed write
    // leaves the old file in place.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())
        || !file.commit())
        throw AppError(
            QStringLiteral("設定ファイル「%1」を書き込めません。\r\n%2").arg(m_path, file.errorString()));

    // Only a committed write clears the log. After an exception the changes are still there, and a
    // later save() tries them again.
    m_doc = std::move(doc);
    m_changes.clear();
}
