#include "testsupport/TestRegistry.h"

#include "shared/StartupHeap.h"

#include <QTest>
#include <cstdlib>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kReserve = std::size_t(16) << 20;

long faultsSoFar()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

} // namespace

// Each test class runs in a process of its own: the allocator's settings made here stay in this one.
class TestStartupHeap : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { freeHeld(); }

    // The windows allocate small and middling blocks; blocks above glibc's first mmap threshold
    // (128 KiB) come from the reserve too.
    void allocationsAfterTheReserveDoNotFault_data()
    {
        QTest::addColumn<int>("blockSize");
        QTest::newRow("small") << 200;
        QTest::newRow("a page") << int(kPage);
        QTest::newRow("middling") << (64 << 10);
        QTest::newRow("above the first mmap threshold") << (1 << 20);
    }
    void allocationsAfterTheReserveDoNotFault()
    {
        QFETCH(int, blockSize);
        if (!StartupHeap::reserve(kReserve))
            QSKIP("this allocator or kernel maps no reserve");
        // More than any heap the test process had free before, less than the reserve.
        // Each row's blocks are held to the end, so that each row writes heap no row wrote before.
        const std::size_t total = std::size_t(12) << 20;
        const long before = faultsSoFar();
        for (std::size_t done = 0; done < total; done += std::size_t(blockSize)) {
            auto *block = static_cast<volatile char *>(std::malloc(std::size_t(blockSize)));
            QVERIFY(block);
            for (int at = 0; at < blockSize; at += int(kPage))
                block[at] = 1;
            block[blockSize - 1] = 1;
            m_held.push_back(const_cast<char *>(block));
        }
        const long faults = faultsSoFar() - before;
        const long pages = long(total / kPage);
        QVERIFY2(
            faults < pages / 20, qPrintable(QStringLiteral("%1 faults for %2 pages").arg(faults).arg(pages)));
    }

    void theReserveIsKeptUntilReleased()
    {
        freeHeld();
        if (!StartupHeap::reserve(kReserve))
            QSKIP("this allocator or kernel maps no reserve");
        // The freed reserve is the top of the heap, not given back to the system.
        QVERIFY2(mallinfo2().keepcost >= kReserve, qPrintable(QString::number(mallinfo2().keepcost)));
        StartupHeap::release();
        // The next free of a large block gives the top back down to the usual threshold.
        void *block = std::malloc(std::size_t(1) << 20);
        QVERIFY(block);
        std::free(block);
        QVERIFY2(mallinfo2().keepcost <= (std::size_t(9) << 20),
            qPrintable(QString::number(mallinfo2().keepcost)));
    }

private:
    void freeHeld()
    {
        for (void *block : m_held)
            std::free(block);
        m_held.clear();
    }

    std::vector<void *> m_held;
};

KESTREL_TEST(TestStartupHeap)
#include "TestStartupHeap.moc"
