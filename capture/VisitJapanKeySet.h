#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

struct KeySetDownloadOptions {
    // Base address of the key service ([Endpoint] VJW), https only; empty: not configured.
    QString baseUrl;
    // Extra trusted root certificates (PEM), in addition to the system's; empty: the system's alone.
    QString caFile;
    long connectTimeoutSeconds = 10;
    long timeoutSeconds = 30;
    qint64 maxBytes = 1024 * 1024;
};

struct KeySetDownload {
    bool requested = false; // false: no address configured, nothing was sent
    bool ok = false; // a 200 answer arrived in full
    int status = 0;
    QByteArray body;
    QString error;
};

// The Visit Japan Web key set: its download, its conversion to the key file "vjw_pk.json" (key id
// to PEM text, in the set's order, plain ASCII JSON) and the file itself.
class VisitJapanKeySet {
public:
    static QString path() { return QStringLiteral("/.well-known/jwks.json"); }
    static QString keyFileName() { return QStringLiteral("vjw_pk.json"); }
    static QByteArray acceptHeader()
    {
        return QByteArrayLiteral(
            "application/json, image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    }
    // The key set's address below the base address, empty when that is not a usable https address.
    static QString targetUrl(const QString &baseUrl);

    // One GET of the key set on the calling thread (never the main thread's job): HTTP 1.0, TLS 1.2 or
    // later with the server's certificate and host verified, no redirects. `cancel`, when it turns true,
    // ends the transfer early.
    static KeySetDownload download(
        const KeySetDownloadOptions &options, const std::atomic<bool> *cancel = nullptr);

    // The key file's text for a downloaded key set: every key that JoseKeys accepts, by its "kid";
    // "{}" when none is. Nothing when the text is not a key set (not an object, no "keys" array, an
    // element without a string "kid").
    static std::optional<QByteArray> keyFileText(const QByteArray &keySet);

    // Replaces the file at once (QSaveFile); false with the reason in `error`.
    static bool writeKeyFile(const QString &path, const QByteArray &text, QString *error = nullptr);
};

// What one load of the key set did. The caller applies it: the file name in use, the key file's text,
// the warning of a failed request.
struct KeySetLoadOutcome {
    bool requested = false; // a download was sent
    bool requestFailed = false; // no connection, TLS or HTTP error: the caller warns
    bool downloaded = false; // a key set arrived and the key file was replaced
    // The file in use from now on; nothing: keep the one in use.
    std::optional<QString> fileName;
    // The key file's whole text; nothing: keep the last one loaded.
    std::optional<QString> secret;
    QString error;
};

// Loads the key file, or downloads the key set on a worker thread, converts it and writes the key
// file. One download at a time: a load asked for while one runs shares its outcome.
class VisitJapanKeyLoader : public QObject {
    Q_OBJECT

public:
    // `options` is read when a download starts; `keyFolder` gives the folder of the key file.
    VisitJapanKeyLoader(std::function<KeySetDownloadOptions()> options, std::function<QString()> keyFolder,
        QObject *parent = nullptr);
    ~VisitJapanKeyLoader() override; // ends a running download early

    // Starts a load: `fileName` when it names an existing file (finished() is emitted before this
    // returns), otherwise a download. `current` is the file in use now, kept when the download fails.
    void start(const QString &fileName, const QString &current);
    // A load that waits for its outcome in a local event loop, so windows keep painting.
    KeySetLoadOutcome load(const QString &fileName, const QString &current);
    bool downloading() const { return m_thread.joinable(); }

    // The outcome of reading a key file; a read error empties the file name in use.
    static KeySetLoadOutcome readFile(const QString &path);
    // The outcome of a finished download for the key file in `folder`.
    static KeySetLoadOutcome afterDownload(
        const KeySetDownload &download, const QString &folder, const QString &current);

signals:
    void finished(const KeySetLoadOutcome &outcome);

private:
    void downloaded(const KeySetDownload &download);

    std::function<KeySetDownloadOptions()> m_options;
    std::function<QString()> m_keyFolder;
    QString m_current;
    std::thread m_thread;
    std::atomic<bool> m_cancel { false };
};
