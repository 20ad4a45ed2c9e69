// kestrel_startup_bench [RUNS [PROGRAM...]]
// Times Kestrel's start-up as the clerk waits for it, from process start until the main window shows
// on the screen what it shows once the start is over (its data in it), against a bare Qt Widgets
// program that attaches the same embedded database file and shows a QMainWindow, in one fresh user
// folder whose databases exist (a first, untimed start makes them). Kestrel runs as installed; the
// screen is watched from outside both (ScreenWatch). The two run in turns; once its window has
// settled, Kestrel is ended by SIGTERM and the bare program by the end of its standard input. The bare
// program also runs with a line of Japanese text in regular and in bold: what loading and drawing the
// CJK face alone costs. Each PROGRAM is another build of Kestrel, timed in the same turns in place of
// the one built with this benchmark (two of them compare builds).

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
    QStringList kestrels = app.arguments().mid(2);
    if (kestrels.isEmpty())
        kestrels << QStringLiteral(KESTREL_PROGRAM);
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
    if (timeStart(screen, kestrels.first(), {}, environment, End::BySignal).settledMs < 0) {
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

    // One row of figures per program, in the order they run in each turn.
    struct Timed {
        QString name;
        QString program;
        QStringList arguments;
        bool kestrel;
        std::vector<double> settled, first;
    };
    std::vector<Timed> timed;
    timed.push_back({ QStringLiteral("bare window attaching kstl.gdb"), bare, bareArguments, false, {}, {} });
    timed.push_back({ QStringLiteral("bare window, Japanese text"), bare,
        bareArguments + QStringList { QStringLiteral("--japanese") }, false, {}, {} });
    for (const QString &kestrel : kestrels)
        timed.push_back(
            { kestrels.size() == 1 ? QStringLiteral("Kestrel") : QStringLiteral("Kestrel ") + kestrel,
                kestrel, {}, true, {}, {} });
    std::vector<std::vector<double>> ratios(timed.size());
    for (int run = 0; run < runs; ++run) {
        for (Timed &t : timed) {
            const Start start = timeStart(screen, t.program, t.arguments,
                t.kestrel ? environment : bareEnvironment, t.kestrel ? End::BySignal : End::ByInput);
            if (start.settledMs < 0) {
                std::fprintf(stderr, "a start failed\n");
                return 1;
            }
            t.settled.push_back(start.settledMs);
            t.first.push_back(start.firstPictureMs);
        }
        for (size_t i = 1; i < timed.size(); ++i)
            ratios[i].push_back(timed[i].settled.back() / timed[0].settled.back());
    }
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    std::printf("start-up, process start to the main window shown as it settles, seen on the X screen "
                "(%d CPUs):\n",
        CPU_COUNT(&cpus));
    for (const Timed &t : timed)
        report(qPrintable(t.name), t.settled);
    for (size_t i = 1; i < timed.size(); ++i)
        std::printf("  %s / bare window: %.2f x (median of medians; runs %.2f - %.2f)\n",
            qPrintable(timed[i].name), median(timed[i].settled) / median(timed[0].settled),
            *std::min_element(ratios[i].begin(), ratios[i].end()),
            *std::max_element(ratios[i].begin(), ratios[i].end()));
    for (size_t i = 2; i < timed.size(); ++i)
        std::printf("  %s / bare window with Japanese text: %.2f x\n", qPrintable(timed[i].name),
            median(timed[i].settled) / median(timed[1].settled));
    std::printf("  first drawing of the main window (medians):");
    for (const Timed &t : timed)
        std::printf(" %s %.1f ms;", qPrintable(t.name), median(t.first));
    std::printf("\n");
    return 0;
}
