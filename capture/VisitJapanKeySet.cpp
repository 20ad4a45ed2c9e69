/*
 * Fetches a set of public keys over HTTPS, turns it into a local key file that maps key ids to PEM
 * text, and hands that file's content to the caller. VisitJapanKeyLoader::start first tries an
 * existing file; failing that, it runs VisitJapanKeySet::download on a thread and returns to its
 * own thread in downloaded(), where the file is written and read back. The outcome leaves through
 * the finished signal, which load() waits for when a caller needs a blocking call.
 */
#include "capture/VisitJapanKeySet.h"

#include "capture/JoseKeys.h"
#include "core/CurlLibrary.h"
#include "core/CurlTls.h"
#include "core/JsonTextReader.h"
#include "core/JsonTextWriter.h"
#include "shared/AppError.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>
#include <QScopeGuard>

namespace {

struct Transfer {
    KeySetDownload *result = nullptr;
    qint64 maxBytes = 0;
    const std::atomic<bool> *cancel = nullptr;
    bool tooLarge = false;
};

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const qint64 bytes = qint64(size * count);
    // The total may reach maxBytes but not pass it: with a limit of 100 and 90 held, 10 more bytes
    // are taken and 11 end the transfer.
    if (transfer->result->body.size() + bytes > transfer->maxBytes) {
        transfer->tooLarge = true;
        return 0; // ends the transfer
    }
    transfer->result->body.append(data, bytes);
    return size * count;
}

int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *transfer = static_cast<Transfer *>(user);
    // A value other than 0 makes curl abort, which is how the loader's destructor cuts a download
    // short.
    return transfer->cancel && transfer->cancel->load() ? 1 : 0;
}

// The file in use stays when it still exists; a name whose file is gone is no key set in use.
std::optional<QString> keptFileName(const QString &current)
{
    // No value tells the caller to keep what it has, an empty string that its file is gone.
    if (!current.isEmpty() && QFileInfo(current).isFile())
        return std::nullopt;
    return current.isEmpty() ? std::nullopt : std::optional<QString>(QString());
}

} // namespace

QString VisitJapanKeySet::targetUrl(const QString &baseUrl)
{
    return HttpsUrlBelow(baseUrl, path());
}

KeySetDownload VisitJapanKeySet::download(
    const KeySetDownloadOptions &options, const std::atomic<bool> *cancel)
{
    KeySetDownload result;
    if (options.baseUrl.trimmed().isEmpty())
        return result;
    // From here on a failure counts as a failed request; a blank address above is no request and
    // no error.
    result.requested = true;
    const QString target = targetUrl(options.baseUrl);
    if (target.isEmpty()) {
        result.error = QStringLiteral("公開鍵の取得先が https のアドレスではありません");
        return result;
    }
    InitCurlOnce();
    CURL *curl = Curl::easyInit();
    if (!curl) {
        result.error = QStringLiteral("HTTPS クライアントを初期化できません");
        return result;
    }
    const auto cleanup = qScopeGuard([curl] { Curl::easyCleanup(curl); });

    Transfer transfer { &result, options.maxBytes, cancel };
    const QByteArray url = target.toUtf8();
    const QByteArray caFile = QFile::encodeName(options.caFile);
    const QByteArray accept = "Accept: " + acceptHeader();
    char errorText[CURL_ERROR_SIZE] = {};
    curl_slist *headers = Curl::slistAppend(nullptr, accept.constData());
    const auto freeHeaders = qScopeGuard([headers] { Curl::slistFreeAll(headers); });

    Curl::easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // Keeps curl from using signals for its timeouts, which would be unsafe on the loader's
    // thread.
    Curl::easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    Curl::easySetopt(curl, CURLOPT_URL, url.constData());
    UseVerifiedTls(curl, &caFile);
    Curl::easySetopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    Curl::easySetopt(curl, CURLOPT_HTTPGET, 1L);
    Curl::easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    Curl::easySetopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    Curl::easySetopt(curl, CURLOPT_TIMEOUT, options.timeoutSeconds);
    // Refuses a body whose announced length is too large; onBody enforces the limit when no length
    // is announced.
    Curl::easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    Curl::easySetopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    Curl::easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    // onProgress, and with it cancelling, works only with this set to 0.
    Curl::easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    Curl::easySetopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    Curl::easySetopt(curl, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = Curl::easyPerform(curl);
    long status = 0;
    Curl::easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    result.status = int(status);
    if (code != CURLE_OK) {
        result.body.clear();
        result.error = transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED
            ? QStringLiteral("公開鍵の応答が大きすぎます")
            : QString::fromUtf8(Curl::easyStrerror(code));
        if (errorText[0] && !transfer.tooLarge)
            result.error += QStringLiteral(": ") + QString::fromUtf8(errorText);
        return result;
    }
    // curl returns CURLE_OK for an error page too, so a 404 body is discarded here.
    if (status != 200) {
        result.body.clear();
        result.error = QStringLiteral("HTTP %1").arg(status);
        return result;
    }
    result.ok = true;
    return result;
}

// Turns {"keys":[{"kid":"a",...}]} into {"a":"PEM text"}. A key without a string kid rejects the
// whole set, while one that yields no PEM is left out; an empty list gives an empty object.
std::optional<QByteArray> VisitJapanKeySet::keyFileText(const QByteArray &keySet)
{
    const std::optional<JsonTextValue> document = JsonTextReader::parse(keySet);
    if (!document || !document->isObject())
        return std::nullopt;
    const JsonTextValue *keys = document->member(QStringLiteral("keys"));
    if (!keys || !keys->isArray())
        return std::nullopt;
    JsonTextWriter json(JsonTextWriter::Characters::Ascii);
    json.beginObject();
    for (const JsonTextValue &key : keys->elements) {
        const JsonTextValue *kid = key.isObject() ? key.member(QStringLiteral("kid")) : nullptr;
        if (!kid || kid->type != JsonTextValue::Type::String)
            return std::nullopt;
        qDebug().noquote() << "Visit Japan Web key" << kid->text;
        if (const std::optional<QString> pem = JoseKeys::publicKeyPem(key))
            json.addString(kid->text, *pem);
    }
    json.endObject();
    return json.text();
}

bool VisitJapanKeySet::writeKeyFile(const QString &path, const QByteArray &text, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed write
    // leaves the old key file intact.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

VisitJapanKeyLoader::VisitJapanKeyLoader(
    std::function<KeySetDownloadOptions()> options, std::function<QString()> keyFolder, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_keyFolder(std::move(keyFolder))
{
}

VisitJapanKeyLoader::~VisitJapanKeyLoader()
{
    // The thread uses this object, so it is told to stop and waited for; a std::thread destroyed
    // while joinable would end the program.
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

KeySetLoadOutcome VisitJapanKeyLoader::readFile(const QString &path)
{
    KeySetLoadOutcome outcome;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        outcome.fileName = QString();
        outcome.error = file.errorString();
        return outcome;
    }
    outcome.secret = QString::fromUtf8(file.readAll());
    outcome.fileName = QFileInfo(path).absoluteFilePath();
    return outcome;
}

KeySetLoadOutcome VisitJapanKeyLoader::afterDownload(
    const KeySetDownload &download, const QString &folder, const QString &current)
{
    KeySetLoadOutcome outcome;
    outcome.requested = download.requested;
    outcome.fileName = keptFileName(current);
    if (!download.ok) {
        outcome.requestFailed = download.requested;
        outcome.error = download.error;
        return outcome;
    }
    const std::optional<QByteArray> text = VisitJapanKeySet::keyFileText(download.body);
    if (!text) {
        outcome.error = QStringLiteral("公開鍵の応答が鍵セットではありません");
        return outcome;
    }
    const QString path = QDir(folder).filePath(VisitJapanKeySet::keyFileName());
    if (folder.isEmpty() || !VisitJapanKeySet::writeKeyFile(path, *text, &outcome.error))
        return outcome;
    // Read back from disk, so the outcome describes the file as stored. readFile starts a new
    // outcome, hence requested is set again.
    KeySetLoadOutcome read = readFile(path);
    read.requested = true;
    read.downloaded = read.secret.has_value();
    return read;
}

void VisitJapanKeyLoader::start(const QString &fileName, const QString &current)
{
    if (!fileName.isEmpty() && QFileInfo(fileName).isFile()) {
        emit finished(readFile(fileName));
        return;
    }
    // The thread stays joinable until downloaded() joins it, so this also covers a finished
    // download whose result is still queued. The new call's current is not used.
    if (m_thread.joinable())
        return; // the running download's outcome serves this load too
    m_current = current;
    const KeySetDownloadOptions options = m_options ? m_options() : KeySetDownloadOptions();
    if (options.baseUrl.trimmed().isEmpty()) {
        emit finished(afterDownload(KeySetDownload(), QString(), current));
        return;
    }
    m_cancel = false;
    m_thread = std::thread([this, options] {
        const KeySetDownload result = VisitJapanKeySet::download(options, &m_cancel);
        // Queued to this object's thread, so file work and the finished signal stay off the
        // worker; that thread needs a running event loop.
        QMetaObject::invokeMethod(
            this, [this, result] { downloaded(result); }, Qt::QueuedConnection);
    });
}

void VisitJapanKeyLoader::downloaded(const KeySetDownload &download)
{
    // The worker has nothing left to do after posting this call, so the wait is short, and start
    // may launch a new download afterwards.
    if (m_thread.joinable())
        m_thread.join();
    QString folder;
    try {
        folder = m_keyFolder ? m_keyFolder() : QString();
    } catch (const AppError &) {
        folder.clear(); // no data folder: nothing is written, the file in use stays
    }
    emit finished(afterDownload(download, folder, m_current));
}

KeySetLoadOutcome VisitJapanKeyLoader::load(const QString &fileName, const QString &current)
{
    KeySetLoadOutcome outcome;
    QEventLoop loop;
    bool done = false;
    // Connected before start, which may emit at once. quit() has no effect on a loop not yet
    // running, so done decides whether to enter it.
    const auto connection
        = connect(this, &VisitJapanKeyLoader::finished, &loop, [&](const KeySetLoadOutcome &result) {
              outcome = result;
              done = true;
              loop.quit();
          });
    start(fileName, current);
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(connection);
    return outcome;
}
