/*
 * Builds the about page's texts as plain strings, looking the versions up anew at each call. A
 * table of libraries is turned into one line per entry, and these lines follow the program's
 * version line and, when given, the licence terms. Nothing is kept between calls, so the functions
 * can be called in any order, and the libcurl line may change once a transfer has loaded the
 * library.
 */
#include "sales_desk/AboutText.h"

#include "core/CurlLibrary.h"
#include "core/KestrelProgramValues.h"
#include "shared/FirebirdClient.h"

#include <KestrelBuildId.h>
#include <QStringList>
#include <QtGlobal>
#include <openssl/crypto.h>
#include <spdlog/version.h>
#include <zip.h>

namespace {

// An empty version means that none is shown: librariesText then prints the name alone, without a
// trailing blank.
struct Library {
    QString name;
    QString version;
    QString licence;
};

// The call takes no buffer length, so the buffer must stay well larger than the version text. It
// starts zero-filled, so it reads as an empty text if nothing is written.
QString firebirdClientVersion()
{
    char text[256] = {};
    Fbclient::isc_get_client_version(text);
    return QString::fromLatin1(text);
}

QList<Library> libraries()
{
    return {
        { QStringLiteral("Qt"), QString::fromLatin1(qVersion()),
            QStringLiteral("LGPL-3.0-only (GPL-2.0/GPL-3.0 の選択も可)") },
        { QStringLiteral("Firebird クライアント・組み込みサーバー"), firebirdClientVersion(),
            QStringLiteral("Initial Developer's Public License 1.0 / InterBase Public License 1.0") },
        { QStringLiteral("OpenSSL"), QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION_STRING)),
            QStringLiteral("Apache-2.0") },
        // Loaded at the first transfer: until then the version it was built with (asking would load it).
        { QStringLiteral("libcurl"), QString::fromLatin1(Curl::versionInUse()),
            QStringLiteral("curl (MIT/X 派生)") },
        { QStringLiteral("spdlog"),
            QStringLiteral("%1.%2.%3").arg(SPDLOG_VER_MAJOR).arg(SPDLOG_VER_MINOR).arg(SPDLOG_VER_PATCH),
            QStringLiteral("MIT") },
        { QStringLiteral("libzip"), QString::fromLatin1(zip_libzip_version()),
            QStringLiteral("BSD-3-Clause") },
        { QStringLiteral("SimpleIni"), QString(), QStringLiteral("MIT") },
        // The camera module's engines, by the versions it was built with: asking them would load it.
        { QStringLiteral("Tesseract OCR"), QStringLiteral(KESTREL_TESSERACT_VERSION),
            QStringLiteral("Apache-2.0") },
        { QStringLiteral("Leptonica"), QStringLiteral(KESTREL_LEPTONICA_VERSION),
            QStringLiteral("BSD-2-Clause") },
        { QStringLiteral("ZBar"), QStringLiteral(KESTREL_ZBAR_VERSION), QStringLiteral("LGPL-2.1-or-later") },
        { QStringLiteral("GStreamer (カメラ映像)"), QString(), QStringLiteral("LGPL-2.1-or-later") },
        { QStringLiteral("libcanberra"), QString(), QStringLiteral("LGPL-2.1-or-later") },
        { QStringLiteral("Noto Sans CJK JP / Noto Sans Thai フォント"), QString(),
            QStringLiteral("SIL Open Font License 1.1") },
    };
}

} // namespace

QString AboutText::programLine()
{
    // An empty program version shows as dashes, so the line keeps its form.
    const QString version = ProgramVersion().isEmpty() ? QStringLiteral("-.-.-.-") : ProgramVersion();
    // Both values go into one arg call: chained calls would search the inserted version for place
    // markers again.
    return QStringLiteral("Kestrel  バージョン %1  (ビルド %2)")
        .arg(version, QStringLiteral(KESTREL_BUILD_ID));
}

QString AboutText::librariesText()
{
    QStringList lines { QStringLiteral("使用しているライブラリとそのライセンス:") };
    for (const Library &library : libraries()) {
        const QString name
            = library.version.isEmpty() ? library.name : library.name + QStringLiteral(" ") + library.version;
        // With a version the name part reads like "libzip 1.2.3"; SimpleIni, which has none, gives
        // "・SimpleIni: MIT".
        lines << QStringLiteral("・%1: %2").arg(name, library.licence);
    }
    lines << QStringLiteral("各ライセンスの全文は /usr/share/doc/<パッケージ名>/copyright にあります。");
    return lines.join(u'\n');
}

QString AboutText::licenceText(const QString &ownTerms)
{
    QStringList parts { programLine() };
    // Blank terms are left out entirely, otherwise the join would leave an empty paragraph between
    // the two texts.
    if (!ownTerms.trimmed().isEmpty())
        parts << ownTerms.trimmed();
    parts << librariesText();
    return parts.join(QStringLiteral("\n\n"));
}
