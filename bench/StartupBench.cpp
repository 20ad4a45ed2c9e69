// kestrel_startup_bench [RUNS [PROGRAM]]
// Times Kestrel's start-up as the clerk waits for it, from process start until the main window shows
// on the screen what it shows once the start is over (its data in it), against a bare Qt Widgets
// program that attaches the same embedded database file and shows a QMainWindow, in one fresh user
// folder whose databases exist (a first, untimed start makes them). Kestrel runs as installed; the
// screen is watched from outside both (ScreenWatch). The two run in turns; once its window has
// settled, Kestrel is ended by SIGTERM and the bare program by the end of its standard input. PROGRAM
// times another build of Kestrel in place of the one built with this benchmark.

#include "bench/ScreenWatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sched.h>
#include <signal.h>
#include <vector>

namespace {

qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Start {
    double firstPictureMs = -1;
    double settledMs = -1;
};

enum class End { BySignal, ByInput };

// One start, watched until the window settled, then ended.
Start timeStart(ScreenWatch &screen, const QString &program, const QStringList &arguments,
    const QProcessEnvironment &environment, End end)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const ScreenWatch::Result seen = screen.watch([&](qint64 &startedNs) -> qint64 {
        startedNs = monotonicNs();
        process.start(program, arguments);
        return process.waitForStarted(10000) ? process.processId() : -1;
    });
    if (process.state() != QProcess::NotRunning) {
        if (end == End::BySignal)
            ::kill(pid_t(process.processId()), SIGTERM);
        else
            process.closeWriteChannel();
        if (!process.waitForFinished(30000)) {
            std::fprintf(stderr, "%s did not end\n", qPrintable(program));
            process.kill();
            process.waitForFinished();
            return {};
        }
    }
    if (seen.settledMs < 0)
        std::fprintf(
            stderr, "%s: no settled main window (%d pictures)\n", qPrintable(program), seen.pictures);
    return { seen.firstPictureMs, seen.settledMs };
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void report(const char *name, const std::vector<double> &values)
{
    std::printf("  %-34s median %7.1f ms  (%.1f - %.1f over %zu runs)\n", name, median(values),
        *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()),
        values.size());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = std::max(1, app.arguments().value(1, QStringLiteral("15")).toInt());
    const QString folder = QCoreApplication::applicationDirPath();
    const QString kestrel = app.arguments().value(2, QStringLiteral(KESTREL_PROGRAM));
    const QString bare = folder + QStringLiteral("/bench_bare_window");
    ScreenWatch screen;
    if (!screen.open()) {
        std::fprintf(stderr, "no X display with the Damage extension (run under xvfb-run)\n");
        return 1;
    }

    QTemporaryDir home;
    const QString data = home.path() + QStringLiteral("/.local/share");
    const QString runtime = home.path() + QStringLiteral("/runtime");
    QDir().mkpath(data);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the screen watched is the X display
    for (const char *name : { "FIREBIRD", "FIREBIRD_TMP", "FIREBIRD_LOCK" })
        environment.remove(QString::fromLatin1(name));

    // The first start makes the databases and the engine's root, which the bare program then uses too.
    if (timeStart(screen, kestrel, {}, environment, End::BySignal).settledMs < 0) {
        std::fprintf(stderr, "Kestrel did not show its main window\n");
        return 1;
    }
    const QString kestrelFolder = data + QStringLiteral("/deVudu/Kestrel");
    QProcessEnvironment bareEnvironment = environment;
    bareEnvironment.insert(QStringLiteral("FIREBIRD"), kestrelFolder + QStringLiteral("/firebird_root"));
    bareEnvironment.insert(QStringLiteral("FIREBIRD_TMP"), kestrelFolder + QStringLiteral("/firebird_user"));
    bareEnvironment.insert(QStringLiteral("FIREBIRD_LOCK"), kestrelFolder + QStringLiteral("/firebird_user"));
    const QStringList bareArguments { data + QStringLiteral("/deVudu/DB/kstl.gdb") };
    if (timeStart(screen, bare, bareArguments, bareEnvironment, End::ByInput).settledMs < 0) {
        std::fprintf(stderr, "the bare program did not show its window\n");
        return 1;
    }

    std::vector<double> kestrelTimes, bareTimes, kestrelFirst, bareFirst, ratios;
    for (int run = 0; run < runs; ++run) {
        const Start b = timeStart(screen, bare, bareArguments, bareEnvironment, End::ByInput);
        const Start k = timeStart(screen, kestrel, {}, environment, End::BySignal);
        if (b.settledMs < 0 || k.settledMs < 0) {
            std::fprintf(stderr, "a start failed\n");
            return 1;
        }
        bareTimes.push_back(b.settledMs);
        kestrelTimes.push_back(k.settledMs);
        bareFirst.push_back(b.firstPictureMs);
        kestrelFirst.push_back(k.firstPictureMs);
        ratios.push_back(k.settledMs / b.settledMs);
    }
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    std::printf("start-up, process start to the main window shown as it settles, seen on the X screen "
                "(%d CPUs):\n",
        CPU_COUNT(&cpus));
    report("bare window attaching kstl.gdb", bareTimes);
    report("Kestrel", kestrelTimes);
    std::printf("  Kestrel / bare window: %.2f x (median of medians; runs %.2f - %.2f)\n",
        median(kestrelTimes) / median(bareTimes), *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()));
    std::printf("  first drawing of the main window: bare %.1f ms, Kestrel %.1f ms (medians)\n",
        median(bareFirst), median(kestrelFirst));
    return 0;
}
