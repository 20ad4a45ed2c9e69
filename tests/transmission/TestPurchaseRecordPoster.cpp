/*
 * Checks the HTTPS client that posts purchase records, mostly against a local server that asks for
 * a client certificate and answers from a script. A test sets the answers, takes the options from
 * optionsFor(), changes the one setting it is about, posts kRequest and compares both the result
 * and what the server saw. One server is shared by most tests and keeps counting requests, so
 * checks on it compare with a count taken beforehand. Tests that need another certificate name or
 * TLS range start a server of their own. One test turns to the server itself, and targetUrl checks
 * address building without a connection.
 */
#include "testsupport/TestRegistry.h"

#include "testsupport/CurlInTests.h"
#include "testsupport/TestHttpsServer.h"
#include "transmission/PurchaseRecordPoster.h"

#include "shared/RunAndCaptureOutput.h"

#include <QTcpServer>
#include <QTest>

namespace {

// The non-ASCII name shows that the body arrives as the same UTF-8 bytes, and gives the log check
// a text to search for. The sendNo selects the script on the server.
const QByteArray kRequest
    = QStringLiteral(R"({"senderId":"123456789012345678901","sendNo":"20240101090503007",)"
                     R"("name":"山田 太郎","details":[]})")
          .toUtf8();
const QByteArray kReply = QByteArrayLiteral(R"({"result":"OK","receiveNo":"R0000000000000000001"})");

// Settings for a post that succeeds: a client certificate the server accepts and the CA that
// signed the server's own. The callers start the server first. The timeouts keep a hanging
// connection from blocking the test run.
PurchaseRecordPostOptions optionsFor(const TestHttpsServer &server)
{
    PurchaseRecordPostOptions options;
    options.baseUrl = server.baseUrl();
    options.certificateFile = server.certificates().clientPem();
    options.caFile = server.certificates().caCertificate();
    options.connectTimeoutSeconds = 10;
    options.timeoutSeconds = 20;
    return options;
}

} // namespace

class TestPurchaseRecordPoster : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.error())); }

    // Qt Test calls this before every test function and every data row, so a script set by one
    // test cannot answer the posts of the next.
    void init() { m_server.clearAnswers(); }

    void postsToTheReceptionPath()
    {
        m_server.setAnswers(QStringLiteral("20240101090503007"), { { 201, kReply } });
        const int before = m_server.requestCount();
        QStringList log;
        PurchaseRecordPostOptions options = optionsFor(m_server);
        // The lambda holds a reference to log, so log is declared before the poster and outlives
        // it.
        options.protocolLog = [&log](const QString &line) { log << line; };
        PurchaseRecordPoster poster(options);
        const PurchaseRecordPostResult result = poster.post(kRequest);

        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.status, 201);
        QCOMPARE(result.resultCode(), 201);
        QCOMPARE(result.body, kReply);
        // The status line is part of the headers handed back, and shows that HTTP/1.1 was spoken.
        QVERIFY(result.headers.startsWith("HTTP/1.1 201"));

        const QList<TestHttpsServer::Request> requests = m_server.requests();
        QCOMPARE(requests.size(), before + 1);
        const TestHttpsServer::Request &request = requests.last();
        QCOMPARE(request.path, QStringLiteral("/v1/purchaseRecord/reception"));
        QCOMPARE(request.contentType, QStringLiteral("Application/json; charset=utf-8"));
        // The subject the server read from the client certificate proves that the certificate was
        // really presented in the handshake.
        QCOMPARE(request.clientSubject, TestCertificates::clientCommonName());
        QVERIFY2(
            request.tlsVersion == QLatin1String("TLSv1.2") || request.tlsVersion == QLatin1String("TLSv1.3"),
            qPrintable(request.tlsVersion));
        QCOMPARE(request.body, kRequest);
        QCOMPARE(request.sendNo, QStringLiteral("20240101090503007"));
        // libcurl gives a POST a form content type of its own unless that header is replaced, so
        // exactly one must arrive.
        QCOMPARE(request.headers.filter(QStringLiteral("Content-Type"), Qt::CaseInsensitive).size(), 1);
        // With Expect: 100-continue, which libcurl can add to larger posts, the client would wait
        // for an interim answer before sending the body.
        QVERIFY(request.headers.filter(QStringLiteral("Expect"), Qt::CaseInsensitive).isEmpty());

        // The protocol log tells about the connection but never carries a body.
        QVERIFY(!log.isEmpty());
        // The three texts below cover both directions: the name and a key from the request, and
        // the receipt number from the reply.
        const QString all = log.join(QLatin1Char('\n'));
        QVERIFY(all.contains(QStringLiteral("POST /v1/purchaseRecord/reception")));
        QVERIFY(!all.contains(QStringLiteral("山田")));
        QVERIFY(!all.contains(QStringLiteral("senderId")));
        QVERIFY(!all.contains(QStringLiteral("R0000000000000000001")));
    }

    void answersComeBackAsScripted_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<int>("resultCode");
        QTest::newRow("470") << 470 << false << 470;
        QTest::newRow("500") << 500 << false << 500;
        QTest::newRow("503") << 503 << false << 503;
        QTest::newRow("no answer at all") << 0 << true << 0;
    }

    void answersComeBackAsScripted()
    {
        QFETCH(int, status);
        QFETCH(bool, drop);
        QFETCH(int, resultCode);
        TestHttpsServer::Answer answer;
        answer.status = status;
        answer.body = "{}";
        answer.drop = drop;
        // The default answer serves send numbers without a script, and init() has just removed the
        // scripts.
        m_server.setDefaultAnswers({ answer });
        PurchaseRecordPoster poster(optionsFor(m_server));
        const PurchaseRecordPostResult result = poster.post(kRequest);
        QCOMPARE(result.resultCode(), resultCode);
        // A dropped connection must leave the body empty, while an error status still hands back
        // the body that came with it.
        QCOMPARE(result.body, drop ? QByteArray() : QByteArray("{}"));
    }

    void scriptedPerSendNumber()
    {
        m_server.setAnswers(QStringLiteral("20240101090503007"), { { 503, {} }, { 201, kReply } });
        const int before = m_server.requestCount(QStringLiteral("20240101090503007"));
        PurchaseRecordPoster poster(optionsFor(m_server));
        // What comes first depends on the posts already counted for this number. With none, the
        // first entry (503) is due and then 201; with earlier ones the script is past its first
        // entry, and its last one, 201, is repeated.
        QCOMPARE(poster.post(kRequest).status, before == 0 ? 503 : 201);
        QCOMPARE(poster.post(kRequest).status, 201);
        QCOMPARE(m_server.requestCount(QStringLiteral("20240101090503007")), before + 2);
    }

    // The peer reads the second post and closes without an answer, on the connection the first post
    // could have left open: the client must not send it again by itself.
    void postWithoutAnswerIsNotSentAgain()
    {
        // No other test here uses this number, so its count can be compared with exactly 1 below.
        const QString dropped = QStringLiteral("20240101090503901");
        QByteArray second = kRequest;
        second.replace("20240101090503007", dropped.toUtf8());
        m_server.setAnswers(QStringLiteral("20240101090503007"), { { 201, kReply } });
        // A second post of the same request would be answered, and the record posted twice unseen.
        m_server.setAnswers(dropped, { { 0, {}, true }, { 201, kReply } });
        PurchaseRecordPoster poster(optionsFor(m_server));
        QCOMPARE(poster.post(kRequest).resultCode(), 201);
        const PurchaseRecordPostResult result = poster.post(second);
        // A silent retry would have taken the second entry of the script and shown 201 here, with
        // a count of 2. Code 0 with a count of 1 means that the request went out once and the
        // missing answer was reported.
        QCOMPARE(result.resultCode(), 0);
        QCOMPARE(m_server.requestCount(dropped), 1);
        QCOMPARE(m_server.requests().last().headers.filter(QStringLiteral("Accept"), Qt::CaseInsensitive),
            QStringList());
    }

    void wrongPathIsRefusedByThePeer()
    {
        PurchaseRecordPostOptions options = optionsFor(m_server);
        // A path in the base address is kept and its trailing solidus is not doubled: "/other/"
        // leads to "/other/v1/purchaseRecord/reception".
        options.baseUrl += QStringLiteral("/other/");
        PurchaseRecordPoster poster(options);
        const PurchaseRecordPostResult result = poster.post(kRequest);
        QCOMPARE(result.status, 404);
        QCOMPARE(m_server.requests().last().path, QStringLiteral("/other/v1/purchaseRecord/reception"));
    }

    // certificateProblem is expected only where the client's own certificate file is at fault: not
    // set, missing, or without a key. A refusal in the handshake, by either side, leaves it false.
    // With refusedByPeer false the server's refusal list is simply not checked.
    void failsWithoutTrustedExchange_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<bool>("withCaFile");
        QTest::addColumn<bool>("certificateProblem");
        QTest::addColumn<bool>("refusedByPeer");
        QTest::newRow("client certificate of an unknown CA") << "stranger" << true << false << true;
        QTest::newRow("server not trusted without the extra roots") << "client" << false << false << false;
        QTest::newRow("no client certificate file") << "" << true << true << false;
        QTest::newRow("missing client certificate file") << "missing" << true << true << false;
        QTest::newRow("certificate file without a key") << "ca" << true << true << false;
    }

    void failsWithoutTrustedExchange()
    {
        QFETCH(QString, certificate);
        QFETCH(bool, withCaFile);
        QFETCH(bool, certificateProblem);
        QFETCH(bool, refusedByPeer);
        const TestCertificates &certs = m_server.certificates();
        PurchaseRecordPostOptions options = optionsFor(m_server);
        // "client" matches no branch and keeps the good certificate from optionsFor(), so in that
        // row the missing CA file is the only cause of failure.
        if (certificate == QLatin1String("stranger"))
            options.certificateFile = certs.strangerPem();
        else if (certificate == QLatin1String("missing"))
            options.certificateFile = m_server.folder() + QStringLiteral("/none.pem");
        else if (certificate == QLatin1String("ca"))
            options.certificateFile = certs.caCertificate();
        else if (certificate.isEmpty())
            options.certificateFile.clear();
        if (!withCaFile)
            options.caFile.clear();
        const int requestsBefore = m_server.requestCount();
        const int refusedBefore = int(m_server.refusedHandshakes().size());

        PurchaseRecordPoster poster(options);
        const PurchaseRecordPostResult result = poster.post(kRequest);
        QVERIFY(!result.ok);
        QCOMPARE(result.resultCode(), -1);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(result.certificateProblem, certificateProblem);
        // The failure must come before any HTTP request reaches the server.
        QCOMPARE(m_server.requestCount(), requestsBefore);
        // The server may note the refusal slightly after the client has given up, so the count is
        // polled instead of read once.
        if (refusedByPeer)
            QTRY_COMPARE(int(m_server.refusedHandshakes().size()), refusedBefore + 1);
    }

    // Without libcurl a post fails as one the client could not start, and the next post, with the
    // library back, is made on the same poster.
    void withoutLibcurlThePostFailsUnsent()
    {
        m_server.setAnswers(QStringLiteral("20240101090503007"), { { 201, kReply } });
        const int before = m_server.requestCount();
        PurchaseRecordPoster poster(optionsFor(m_server));
        {
            // libcurl is out of reach while this object lives, so the inner block decides when it
            // comes back.
            CurlInTests missing;
            const PurchaseRecordPostResult result = poster.post(kRequest);
            QVERIFY(!result.ok);
            QCOMPARE(result.resultCode(), -1);
            QVERIFY(!result.certificateProblem);
            QCOMPARE(result.error, QStringLiteral("HTTPS クライアントを初期化できません"));
            QCOMPARE(m_server.requestCount(), before);
        }
        // The same poster is used again on purpose: a failed start must not be remembered by it.
        const PurchaseRecordPostResult result = poster.post(kRequest);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.status, 201);
        QCOMPARE(m_server.requestCount(), before + 1);
    }

    void hostNameVerified()
    {
        TestHttpsServer::Options other;
        // The server's certificate is issued for a different name, while optionsFor() still
        // supplies the matching CA. Only the name can make this post fail.
        other.serverNames = { QStringLiteral("other.example") };
        TestHttpsServer server(other);
        QVERIFY2(server.start(), qPrintable(server.error()));
        PurchaseRecordPoster poster(optionsFor(server));
        const PurchaseRecordPostResult result = poster.post(kRequest);
        QVERIFY(!result.ok);
        QCOMPARE(server.requestCount(), 0);
    }

    void peerWithOnlyOldTlsRefused()
    {
        TestHttpsServer::Options old;
        // The server offers nothing above TLS 1.1, so the handshake has to fail and the post ends
        // with -1 before a request is sent.
        old.minTls = QStringLiteral("1.0");
        old.maxTls = QStringLiteral("1.1");
        TestHttpsServer server(old);
        QVERIFY2(server.start(), qPrintable(server.error()));
        PurchaseRecordPoster poster(optionsFor(server));
        const PurchaseRecordPostResult result = poster.post(kRequest);
        QVERIFY(!result.ok);
        QCOMPARE(result.resultCode(), -1);
        QCOMPARE(server.requestCount(), 0);
    }

    void testPeerRefusesTlsBelow12_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("TLS 1.1") << "-tls1_1" << false;
        QTest::newRow("TLS 1.0") << "-tls1" << false;
        QTest::newRow("TLS 1.2") << "-tls1_2" << true;
        QTest::newRow("TLS 1.3") << "-tls1_3" << true;
    }

    // Checks the test server, not the poster, with the openssl command line as an independent
    // client. The other tests can rely on the server's TLS limits only if it really turns old
    // versions away.
    void testPeerRefusesTlsBelow12()
    {
        QFETCH(QString, version);
        QFETCH(bool, accepted);
        const TestCertificates &certs = m_server.certificates();
        const int refusedBefore = int(m_server.refusedHandshakes().size());
        RunOptions run;
        // Empty input lets s_client reach the end of its standard input and finish after the
        // handshake; the timeout covers the case where it does not.
        run.input = QByteArray();
        run.timeoutMs = 15000;
        // Security level 0 is needed for openssl to offer TLS 1.0 and 1.1 at all. Otherwise the
        // client would give up by itself and the server's refusal would go untested. The -brief
        // option prints the "Protocol version" line that is looked for below.
        const RunResult result = RunAndCaptureOutput(QStringLiteral("openssl"),
            { QStringLiteral("s_client"), QStringLiteral("-connect"),
                QStringLiteral("127.0.0.1:%1").arg(m_server.port()), version, QStringLiteral("-cipher"),
                QStringLiteral("DEFAULT:@SECLEVEL=0"), QStringLiteral("-CAfile"), certs.caCertificate(),
                QStringLiteral("-cert"), certs.clientCertificate(), QStringLiteral("-key"), certs.clientKey(),
                QStringLiteral("-verify_return_error"), QStringLiteral("-brief") },
            run);
        QVERIFY(result.started);
        QCOMPARE(
            result.exitCode == 0 && result.output.contains(QStringLiteral("Protocol version")), accepted);
        if (!accepted)
            QTRY_COMPARE(int(m_server.refusedHandshakes().size()), refusedBefore + 1);
    }

    void refusedWithoutRequest_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::newRow("not configured") << "";
        QTest::newRow("plain http") << "http://127.0.0.1:%1";
        QTest::newRow("not an address") << "127.0.0.1:%1";
    }

    void refusedWithoutRequest()
    {
        QFETCH(QString, baseUrl);
        PurchaseRecordPostOptions options = optionsFor(m_server);
        // The port is filled in only where the row has a place for it, since QString::arg warns
        // when there is none. The plain http row therefore points at a port where a server does
        // listen, and must still be refused.
        options.baseUrl = baseUrl.contains(QLatin1String("%1")) ? baseUrl.arg(m_server.port()) : baseUrl;
        const int before = m_server.requestCount();
        PurchaseRecordPoster poster(options);
        const PurchaseRecordPostResult result = poster.post(kRequest);
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(m_server.requestCount(), before);
    }

    void nobodyListening()
    {
        // Binding to a port chosen by the system and closing it again gives a number that nobody
        // is listening on.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        PurchaseRecordPostOptions options = optionsFor(m_server);
        options.baseUrl = QStringLiteral("https://127.0.0.1:%1").arg(port);
        PurchaseRecordPoster poster(options);
        const PurchaseRecordPostResult result = poster.post(kRequest);
        QVERIFY(!result.ok);
        // Without a connection nothing was sent, so the code is -1 and not the 0 of a request left
        // unanswered.
        QCOMPARE(result.resultCode(), -1);
        QVERIFY(!result.certificateProblem);
    }

    void targetUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("target");
        QTest::newRow("bare host") << "https://api.example.jp"
                                   << "https://api.example.jp/v1/purchaseRecord/reception";
        QTest::newRow("trailing solidus") << "https://api.example.jp/"
                                          << "https://api.example.jp/v1/purchaseRecord/reception";
        // Blanks around the address are removed, and port and path are kept. An empty address or a
        // scheme other than https gives an empty target.
        QTest::newRow("with port and path") << " https://h.example:8443/test "
                                            << "https://h.example:8443/test/v1/purchaseRecord/reception";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("ftp") << "ftp://h.example"
                             << "";
    }

    void targetUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, target);
        QCOMPARE(PurchaseRecordPoster::targetUrl(base), target);
    }

private:
    // Started in initTestCase and kept for the whole class, so its request and refusal counts span
    // several tests.
    TestHttpsServer m_server;
};

KESTREL_TEST(TestPurchaseRecordPoster)
#include "TestPurchaseRecordPoster.moc"
