#include "testsupport/CurlInTests.h"
#include "testsupport/TestRegistry.h"

#include "core/CurlLibrary.h"
#include "core/CurlTls.h"

#include <QFile>
#include <QTest>
#include <latch>
#include <thread>
#include <vector>

namespace {

// Whether a libcurl is mapped into this process.
bool curlMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libcurl");
}

// Each of `threads` threads asks `library` for its functions at the same moment; what each got.
std::vector<const CurlLibrary::Functions *> askAtOnce(CurlLibrary &library, int threads)
{
    std::vector<const CurlLibrary::Functions *> got(size_t(threads), nullptr);
    std::latch start(threads);
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i)
        running.emplace_back([&, i] {
            start.arrive_and_wait();
            got[size_t(i)] = library.functions();
        });
    for (std::thread &thread : running)
        thread.join();
    return got;
}

} // namespace

// libcurl is loaded at the first transfer rather than linked: the shim that loads it, and what the
// calls do when it cannot be loaded.
class TestCurlLibrary : public QObject {
    Q_OBJECT

private slots:
    // Nothing this executable links brings libcurl along (the program links the same libraries).
    void notLoadedWithTheProgram()
    {
        QVERIFY(!curlMapped());
        QVERIFY(!CurlLibrary::program().functionsIfLoaded());
    }

    void loadedAtTheFirstCall()
    {
        CurlLibrary library;
        QVERIFY(!library.functionsIfLoaded());
        const CurlLibrary::Functions *curl = library.functions();
        QVERIFY2(curl, library.problem().c_str());
        QCOMPARE(library.functionsIfLoaded(), curl);
        QCOMPARE(library.functions(), curl);
        QVERIFY(library.problem().empty());
        QVERIFY(curlMapped());
        const curl_version_info_data *info = curl->versionInfo(CURLVERSION_NOW);
        QVERIFY(info && info->version);
        QCOMPARE(info->version_num >> 16, unsigned(LIBCURL_VERSION_MAJOR));
    }

    // The sender thread, the copy thread and the main thread may each be the first to ask.
    void threadsAskingAtOnceAllGetIt()
    {
        for (int round = 0; round < 20; ++round) {
            CurlLibrary library;
            const std::vector<const CurlLibrary::Functions *> got = askAtOnce(library, 2 + round % 3);
            for (const CurlLibrary::Functions *functions : got) {
                QVERIFY(functions);
                QCOMPARE(functions, got.front());
                QVERIFY(functions->easyInit && functions->easySetopt && functions->versionInfo);
            }
        }
    }

    // The same through the calls the program makes: each thread gets a handle that works.
    void handlesOnTwoThreadsAtOnce()
    {
        CurlInTests fresh(CurlLibrary::kFileName);
        QVERIFY(!fresh.library().functionsIfLoaded());
        CURLcode set[2] = { CURLE_FAILED_INIT, CURLE_FAILED_INIT };
        bool made[2] = {};
        std::latch start(2);
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                CURL *curl = Curl::easyInit();
                made[i] = curl != nullptr;
                set[i] = Curl::easySetopt(curl, CURLOPT_URL, "https://127.0.0.1/");
                Curl::easyCleanup(curl);
            });
        for (std::thread &thread : threads)
            thread.join();
        for (int i = 0; i < 2; ++i) {
            QVERIFY(made[i]);
            QCOMPARE(set[i], CURLE_OK);
        }
        QVERIFY(fresh.library().functionsIfLoaded());
    }

    void optionsReachTheLibraryAsItReadsThem()
    {
        CURL *curl = Curl::easyInit();
        QVERIFY(curl);
        QCOMPARE(Curl::easySetopt(curl, CURLOPT_TIMEOUT, 5L), CURLE_OK);
        QCOMPARE(Curl::easySetopt(curl, CURLOPT_CONNECTTIMEOUT, 3), CURLE_OK); // an int becomes a long
        QCOMPARE(Curl::easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(1) << 40), CURLE_OK);
        // A negative number read as anything but a long would be a huge count, not refused.
        QCOMPARE(Curl::easySetopt(curl, CURLOPT_MAXREDIRS, -2), CURLE_BAD_FUNCTION_ARGUMENT);
        QCOMPARE(Curl::easySetopt(curl, CURLOPT_URL, "https://127.0.0.1/none"), CURLE_OK);
        QCOMPARE(Curl::easySetopt(curl, CURLOPT_HTTPHEADER, nullptr), CURLE_OK);
        QCOMPARE(Curl::easySetopt(curl, CURLOPT_PROTOCOLS_STR, "nonsense"), CURLE_UNSUPPORTED_PROTOCOL);
        char *address = nullptr;
        QCOMPARE(Curl::easyGetinfo(curl, CURLINFO_EFFECTIVE_URL, &address), CURLE_OK);
        QCOMPARE(QByteArray(address), QByteArray("https://127.0.0.1/none"));
        long status = -1;
        QCOMPARE(Curl::easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status), CURLE_OK);
        QCOMPARE(status, 0L);
        Curl::easyReset(curl);
        curl_slist *list = Curl::slistAppend(nullptr, "Accept:");
        QVERIFY(list);
        Curl::slistFreeAll(list);
        Curl::easyCleanup(curl);
        QCOMPARE(
            QByteArray(Curl::easyStrerror(CURLE_COULDNT_CONNECT)), QByteArray("Couldn't connect to server"));
    }

    // Every call fails as libcurl's failure to start a transfer would, and nothing crashes.
    void withoutTheLibraryEveryCallFails()
    {
        CurlInTests missing;
        QVERIFY(!missing.library().functions());
        const QString problem = QString::fromStdString(missing.library().problem());
        QVERIFY2(problem.contains(QLatin1String(CurlInTests::kMissingFile)), qPrintable(problem));
        QCOMPARE(Curl::globalInit(CURL_GLOBAL_DEFAULT), CURLE_FAILED_INIT);
        QCOMPARE(InitCurlOnce(), CURLE_FAILED_INIT);
        QVERIFY(!Curl::easyInit());
        QCOMPARE(Curl::easySetopt(nullptr, CURLOPT_URL, "https://127.0.0.1/"), CURLE_FAILED_INIT);
        QCOMPARE(Curl::easySetopt(nullptr, CURLOPT_TIMEOUT, 5L), CURLE_FAILED_INIT);
        QCOMPARE(Curl::easyPerform(nullptr), CURLE_FAILED_INIT);
        long status = 7;
        QCOMPARE(Curl::easyGetinfo(nullptr, CURLINFO_RESPONSE_CODE, &status), CURLE_FAILED_INIT);
        QCOMPARE(status, 7L);
        QVERIFY(!Curl::slistAppend(nullptr, "Accept:"));
        Curl::slistFreeAll(nullptr);
        Curl::easyReset(nullptr);
        Curl::easyCleanup(nullptr);
        QVERIFY(Curl::easyStrerror(CURLE_FAILED_INIT));
        QCOMPARE(QByteArray(Curl::versionInUse()), QByteArray(LIBCURL_VERSION));
        // Asked again, it is not tried again.
        QVERIFY(!missing.library().functions());
    }

    // A library of that name without curl's functions is no libcurl either.
    void aLibraryLackingTheFunctionsIsNotUsed()
    {
        CurlInTests other(QStringLiteral("libcrypto.so.3").toStdString());
        QVERIFY(!other.library().functions());
        const QString problem = QString::fromStdString(other.library().problem());
        QVERIFY2(problem.contains(QLatin1String("curl_easy_init")), qPrintable(problem));
        QVERIFY(!Curl::easyInit());
    }

    // The about text's version: that of the headers until the library is loaded, then the library's.
    void versionInUseNeverLoads()
    {
        CurlInTests fresh(CurlLibrary::kFileName);
        QCOMPARE(QByteArray(Curl::versionInUse()), QByteArray(LIBCURL_VERSION));
        QVERIFY(!fresh.library().functionsIfLoaded());
        const CurlLibrary::Functions *curl = fresh.library().functions();
        QVERIFY(curl);
        QCOMPARE(QByteArray(Curl::versionInUse()), QByteArray(curl->versionInfo(CURLVERSION_NOW)->version));
    }

    // Once the library is back, the program's once-only start of it happens after all.
    void globalInitAfterAFailureWorks()
    {
        {
            CurlInTests missing;
            QCOMPARE(InitCurlOnce(), CURLE_FAILED_INIT);
        }
        QCOMPARE(InitCurlOnce(), CURLE_OK);
        QCOMPARE(InitCurlOnce(), CURLE_OK);
    }
};

KESTREL_TEST(TestCurlLibrary)
#include "TestCurlLibrary.moc"
