/*
 * Tests InternetProbe against local sockets, so no outside network is needed. A probe runs in the
 * background: check() starts it and returns at once with the last known result, and the finished
 * signal brings the new one. Peer lives in the test's own thread and can answer just while the
 * event loop runs, which is why the tests wait with QTRY_COMPARE or qWait. Between them the slots
 * cover an answer, a closed port, silence, an empty address and a lacking libcurl.
 */
#include "testsupport/CurlInTests.h"
#include "testsupport/TestRegistry.h"

#include "core/InternetProbe.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// A tiny HTTP peer on 127.0.0.1 that remembers the request and answers, or keeps silent.
class Peer : public QObject {
public:
    explicit Peer(bool answer)
        : m_answer(answer)
    {
        // No port is given, so the system picks a free one and tests can't collide; url() asks the
        // server for it afterwards.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // A request may arrive in several pieces. They are collected until the blank
                    // line that ends the headers, and the text stays available for the tests to
                    // inspect.
                    request += socket->readAll();
                    if (m_answer && request.contains("\r\n\r\n")) {
                        // The answer is an error status on purpose: a 404 still proves that the
                        // server can be reached. disconnectFromHost sends the pending bytes before
                        // it closes.
                        socket->write(
                            "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\nConnection: close\r\n\r\nnone!");
                        socket->disconnectFromHost();
                    }
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/check").arg(m_server.serverPort()); }

    QByteArray request;

private:
    QTcpServer m_server;
    bool m_answer;
};

} // namespace

class TestInternetProbe : public QObject {
    Q_OBJECT

private slots:
    void anyAnswerCounts()
    {
        Peer peer(true);
        InternetProbe probe;
        probe.setUrl(peer.url());
        QSignalSpy finished(&probe, &InternetProbe::finished);
        QVERIFY(!probe.check()); // no result yet
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(probe.check());
        QVERIFY(peer.request.startsWith("GET /check "));
        QVERIFY(peer.request.contains("User-Agent: DIRIruzi\r\n"));
    }

    void notConfiguredMakesNoRequest_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral("  ");
    }
    void notConfiguredMakesNoRequest()
    {
        QFETCH(QString, address);
        InternetProbe probe;
        probe.setUrl(address);
        QSignalSpy finished(&probe, &InternetProbe::finished);
        QVERIFY(!probe.configured());
        // Nothing holds sending back or shows the program offline: the check is not "unreachable".
        QVERIFY(probe.check());
        QVERIFY(!probe.probing());
        // Gives a wrongly started probe time to report, because finished would arrive through the
        // event loop.
        QTest::qWait(50);
        QCOMPARE(finished.size(), 0);
        QVERIFY(probe.check());
    }

    void nobodyListening()
    {
        // Opens a server just to learn a free port and closes it at the end of the block, so the
        // connection attempt finds nobody there.
        quint16 port = 0;
        {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost);
            port = server.serverPort();
        }
        InternetProbe probe;
        probe.setUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        QSignalSpy finished(&probe, &InternetProbe::finished);
        probe.check();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(!probe.lastResult());
    }

    void silentServerNeverBlocksTheCaller()
    {
        Peer peer(false);
        InternetProbe probe;
        probe.setUrl(peer.url());
        probe.setTimeout(std::chrono::milliseconds(800));
        QSignalSpy finished(&probe, &InternetProbe::finished);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 20; ++i)
            probe.check();
        // A silent peer holds a probe for its full 800 ms timeout, so a single blocking check
        // would already break the 200 ms limit for all twenty calls.
        QVERIFY(clock.elapsed() < 200);
        QVERIFY(probe.probing());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        // Only one probe ran for all those checks.
        QCOMPARE(peer.request.count("GET "), 1);
    }

    // Without libcurl the address counts as unreachable (the program shows itself offline).
    void withoutLibcurlNothingAnswers()
    {
        Peer peer(true);
        // Has to stay alive until the end of the slot, since the later probes must also run
        // without libcurl.
        CurlInTests missing;
        QVERIFY(!InternetProbe::probeOnce(peer.url(), 1000));
        InternetProbe probe;
        probe.setUrl(peer.url());
        QSignalSpy finished(&probe, &InternetProbe::finished);
        probe.check();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(!probe.check());
        // The peer would have answered, so an empty request after this wait shows that no
        // connection carried any data.
        QTest::qWait(50);
        QVERIFY(peer.request.isEmpty());
    }

    // libcurl can read file addresses too, so probeOnce has to refuse them itself; otherwise a
    // readable local file could count as a reachable server.
    void onlyWebAddresses()
    {
        QVERIFY(!InternetProbe::probeOnce(QStringLiteral("file:///etc/passwd"), 1000));
    }
};

KESTREL_TEST(TestInternetProbe)
#include "TestInternetProbe.moc"
