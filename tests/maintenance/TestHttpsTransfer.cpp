/*
 * Runs HttpsTransfer against a local TestHttpsServer and judges the outcome from both ends: the
 * Result the transfer gives and the requests the peer recorded. initTestCase() starts the peer
 * that most tests share through m_server; some add paths of their own with setFile(), and
 * options() supplies the peer's address and its CA. The request count tells a refusal made before
 * a request reached the peer from one made after. The old TLS test builds a separate peer, because
 * the protocol range is part of the server's options.
 */
#include "testsupport/CurlInTests.h"
#include "testsupport/TestHttpsServer.h"
#include "testsupport/TestRegistry.h"

#include "maintenance/HttpsTransfer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

// The transfers here are given a CA file but no certificate of their own, so the peer must not ask
// for one.
TestHttpsServer::Options publicServer()
{
    TestHttpsServer::Options options;
    options.askClientCertificate = false;
    return options;
}

} // namespace

// The GET against the local HTTPS peer: what is verified, what is refused, progress and abort.
class TestHttpsTransfer : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpsServer> m_server;

    // Base options for a GET of `path` from the shared peer; m_server must already exist. The
    // peer's CA has to be named, as the "untrusted certificate" row shows: without it the transfer
    // is refused. Tests change single fields of the returned copy.
    HttpsTransfer::Options options(const QString &path) const
    {
        HttpsTransfer::Options o;
        o.url = m_server->url(path);
        o.caFile = m_server->certificates().caCertificate();
        // progress() needs at least two reports from a short transfer, so no interval is set
        // between them.
        o.progressIntervalMs = 0;
        return o;
    }

private slots:
    void initTestCase()
    {
        // If the peer does not start, the failed check here makes Qt Test skip the test functions,
        // so none of them dereferences a peer that is not serving.
        m_server = std::make_unique<TestHttpsServer>(publicServer());
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        m_server->setFile(QStringLiteral("/kestrel_update.html"),
            { QByteArray("Kestrel_Latest_Build,2.0.2,https://a,https://b\r\n"), 200 });
        m_server->setFile(QStringLiteral("/gone.html"), { QByteArray("<html>gone</html>"), 404 });
        // At 300 KB this exceeds the 64 KB limit of the "larger than allowed" row, and it gives
        // sinkFailureFails() data to refuse.
        m_server->setFile(QStringLiteral("/big.bin"), { QByteArray(300 * 1024, 'b'), 200 });
    }

    // The body must match byte for byte, including the closing CR LF. The peer's record then shows
    // what was really sent. Either TLS 1.2 or 1.3 passes, since the two sides negotiate the
    // version.
    void getsTheListOverVerifiedTls()
    {
        HttpsTransfer transfer;
        const HttpsTransfer::Result result = transfer.run(options(QStringLiteral("/kestrel_update.html")));
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.body, QByteArray("Kestrel_Latest_Build,2.0.2,https://a,https://b\r\n"));
        const auto requests = m_server->requests();
        // Guards the last() calls below, which must not be made on an empty list.
        QVERIFY(!requests.isEmpty());
        QCOMPARE(requests.last().method, QStringLiteral("GET"));
        QCOMPARE(requests.last().path, QStringLiteral("/kestrel_update.html"));
        QVERIFY(requests.last().tlsVersion == QLatin1String("TLSv1.2")
            || requests.last().tlsVersion == QLatin1String("TLSv1.3"));
    }

    // An HTTP error still counts as answered: a 404 gives answered true and its status, while ok()
    // is false. A transfer that breaks off is not answered, even if the peer began a reply. The
    // status column is compared only in rows where answered is true.
    void refused_data()
    {
        QTest::addColumn<QString>("url"); // a path on the peer, or a whole address
        QTest::addColumn<QString>("caFile"); // "peer": the peer's CA, else this file
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("reachesPeer");
        QTest::newRow("status of the path") << "/gone.html"
                                            << "peer" << qint64(0) << true << 404 << true;
        QTest::newRow("unknown path") << "/nothing.html"
                                      << "peer" << qint64(0) << true << 404 << true;
        // An empty caFile leaves the peer's CA out, so verification fails during the handshake and
        // no request is counted.
        QTest::newRow("untrusted certificate") << "/kestrel_update.html"
                                               << "" << qint64(0) << false << 0 << false;
        QTest::newRow("unreadable root file") << "/kestrel_update.html"
                                              << "/nonexistent/ca.pem" << qint64(0) << false << 0 << false;
        QTest::newRow("plain http") << "http://127.0.0.1:1/kestrel_update.html"
                                    << "peer" << qint64(0) << false << 0 << false;
        QTest::newRow("other scheme") << "file:///etc/passwd"
                                      << "peer" << qint64(0) << false << 0 << false;
        // The request does reach the peer here, because the size comes to light only with the
        // reply: 300 KB against a limit of 64 KB.
        QTest::newRow("larger than allowed") << "/big.bin"
                                             << "peer" << qint64(64 * 1024) << false << 200 << true;
    }
    void refused()
    {
        QFETCH(QString, url);
        QFETCH(QString, caFile);
        QFETCH(qint64, maxBytes);
        QFETCH(bool, answered);
        QFETCH(int, status);
        QFETCH(bool, reachesPeer);
        HttpsTransfer::Options o = options(url.startsWith(QLatin1Char('/')) ? url : QString());
        if (!url.startsWith(QLatin1Char('/')))
            o.url = url;
        o.caFile = caFile == QLatin1String("peer") ? m_server->certificates().caCertificate() : caFile;
        o.maxBytes = maxBytes;
        // The shared peer's count includes requests of earlier tests and rows, so only the growth
        // during this run says anything.
        const int before = m_server->requestCount();
        HttpsTransfer transfer;
        const HttpsTransfer::Result result = transfer.run(o);
        QCOMPARE(result.answered, answered);
        if (answered)
            QCOMPARE(result.status, status);
        QVERIFY(!result.ok());
        QCOMPARE(m_server->requestCount() > before, reachesPeer);
    }

    // Without a curl handle the run must fail with a Result and not count as aborted, which would
    // look like the user's own choice. The error text is compared exactly, so rewording it in
    // HttpsTransfer means changing it here.
    void withoutLibcurlNothingIsFetched()
    {
        // Needs a name: a temporary would be destroyed at the end of this statement, before run()
        // is called.
        CurlInTests missing;
        const int before = m_server->requestCount();
        HttpsTransfer transfer;
        const HttpsTransfer::Result result = transfer.run(options(QStringLiteral("/kestrel_update.html")));
        QVERIFY(!result.answered);
        QVERIFY(!result.ok());
        QVERIFY(!result.aborted);
        QCOMPARE(result.error, QStringLiteral("no curl handle"));
        QCOMPARE(m_server->requestCount(), before);
    }

    void redirectsOnlyToHttps_data()
    {
        QTest::addColumn<QString>(
            "target"); // where the redirect points; %1: the peer's address, %2: its port
        QTest::addColumn<bool>("followed");
        QTest::newRow("to https") << QStringLiteral("%1/kestrel_update.html") << true;
        // Aims at the same peer's port by plain http, for a file that exists, so a pass cannot
        // come from a missing path.
        QTest::newRow("to http") << QStringLiteral("http://127.0.0.1:%2/kestrel_update.html") << false;
    }
    void redirectsOnlyToHttps()
    {
        QFETCH(QString, target);
        QFETCH(bool, followed);
        TestHttpsServer::File redirect { QByteArray(), 302 };
        redirect.location = QString(target)
                                .replace(QLatin1String("%1"), m_server->baseUrl())
                                .replace(QLatin1String("%2"), QString::number(m_server->port()));
        m_server->setFile(QStringLiteral("/moved.html"), redirect);
        HttpsTransfer transfer;
        const HttpsTransfer::Result result = transfer.run(options(QStringLiteral("/moved.html")));
        QCOMPARE(result.ok(), followed);
        if (followed)
            QVERIFY(result.body.startsWith("Kestrel_Latest_Build"));
    }

    // The file exists and the right CA is named, which leaves the protocol range as the reason for
    // the refusal. This peer is new, so its request count can be compared with 0 directly.
    void peerOnOldTlsIsRefused()
    {
        TestHttpsServer::Options old = publicServer();
        old.minTls = QStringLiteral("1.0");
        old.maxTls = QStringLiteral("1.1");
        TestHttpsServer server(old);
        QVERIFY2(server.start(), qPrintable(server.error()));
        server.setFile(
            QStringLiteral("/kestrel_update.html"), { QByteArray("Code_Latest_Update,2030/01/01"), 200 });
        HttpsTransfer::Options o;
        o.url = server.url(QStringLiteral("/kestrel_update.html"));
        o.caFile = server.certificates().caCertificate();
        HttpsTransfer transfer;
        const HttpsTransfer::Result result = transfer.run(o);
        QVERIFY(!result.answered);
        QCOMPARE(server.requestCount(), 0);
    }

    void progress_data()
    {
        QTest::addColumn<bool>("noLength");
        QTest::newRow("with length") << false;
        QTest::newRow("without length") << true;
    }
    // Sends the same 64 KB with and without an announced length. The signal's second argument is
    // the total: 65536 in the first row, 0 in the second, where the receiver cannot know it.
    void progress()
    {
        QFETCH(bool, noLength);
        const QByteArray body(64 * 1024, 'p');
        m_server->setFile(QStringLiteral("/chunked.bin"), { body, 200, 8 * 1024, 20, noLength });
        HttpsTransfer transfer;
        // Connected before run(), which returns only with the finished result; a later spy would
        // miss the reports.
        QSignalSpy progress(&transfer, &HttpsTransfer::progress);
        QByteArray got;
        const HttpsTransfer::Result result
            = transfer.run(options(QStringLiteral("/chunked.bin")), [&got](const char *data, qsizetype size) {
                  // Returning true lets the transfer go on; sinkFailureFails() covers false.
                  got.append(data, size);
                  return true;
              });
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(got, body);
        QCOMPARE(result.received, body.size());
        // Two or more reports show that progress arrives along the way and not just once at the
        // end.
        QVERIFY(progress.size() >= 2);
        for (const QList<QVariant> &event : progress)
            QCOMPARE(event.at(1).toLongLong(), noLength ? 0 : body.size());
    }

    // Uses start(), which returns while the transfer is still under way, so that abort() can be
    // called from outside. The file must take longer than the 200 ms wait, or running() would
    // already be false.
    void abortEndsASlowTransfer()
    {
        m_server->setFile(QStringLiteral("/slow.bin"), { QByteArray(1024 * 1024, 's'), 200, 4096, 50 });
        HttpsTransfer transfer;
        QElapsedTimer clock;
        clock.start();
        transfer.start(options(QStringLiteral("/slow.bin")), [](const char *, qsizetype) { return true; });
        QSignalSpy finished(&transfer, &HttpsTransfer::finished);
        QTest::qWait(200);
        QVERIFY(transfer.running());
        transfer.abort();
        // Keeps processing events while it waits, so the transfer can wind down and emit finished.
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(transfer.result().aborted);
        QVERIFY(!transfer.result().answered);
        QVERIFY(clock.elapsed() < 5000);
    }

    // A sink that returns false ends the transfer as a failure, with aborted left false; abort()
    // is what sets that flag in the test above.
    void sinkFailureFails()
    {
        HttpsTransfer transfer;
        const HttpsTransfer::Result result = transfer.run(
            options(QStringLiteral("/big.bin")), [](const char *, qsizetype) { return false; });
        QVERIFY(!result.answered);
        QVERIFY(!result.aborted);
    }
};

// Q_OBJECT stands in a .cpp file here, so the .moc include below is needed to supply the class's
// meta-object code.
KESTREL_TEST(TestHttpsTransfer)
#include "TestHttpsTransfer.moc"
