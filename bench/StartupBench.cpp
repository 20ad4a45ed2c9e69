// kestrel_startup_bench [RUNS]
// Times Kestrel's start-up, from process start to the main window painted, against a bare Qt
// Widgets program that attaches the same embedded database file and shows a QMainWindow, in one
// fresh user folder whose databases exist (a first, untimed start makes them). The two programs
// run in turns; each prints the moment of its first painted main window (PaintProbe) and ends.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Milliseconds from start to the first painted main window; negative when the program failed.
double timeToPaint(
    const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 started = monotonicNs();
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    const QByteArray out = process.readAllStandardOutput();
    const qsizetype at = out.indexOf("painted ");
    if (at < 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return -1;
    }
    const qint64 painted = out.mid(at + 8).trimmed().split('\n').first().toLongLong();
    return double(painted - started) / 1e6;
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
    const QString kestrel = folder + QStringLiteral("/bench_kestrel_painted");
    const QString bare = folder + QStringLiteral("/bench_bare_window");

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
    for (const char *name : { "FIREBIRD", "FIREBIRD_TMP", "FIREBIRD_LOCK" })
        environment.remove(QString::fromLatin1(name));

    // The first start makes the databases and the engine's root, which the bare program then uses too.
    if (timeToPaint(kestrel, {}, environment) < 0) {
        std::fprintf(stderr, "Kestrel did not show its main window\n");
        return 1;
    }
    const QString kestrelFolder = data + QStringLiteral("/deVudu/Kestrel");
    QProcessEnvironment bareEnvironment = environment;
    bareEnvironment.insert(QStringLiteral("FIREBIRD"), kestrelFolder + QStringLiteral("/firebird_root"));
    bareEnvironment.insert(QStringLiteral("FIREBIRD_TMP"), kestrelFolder + QStringLiteral("/firebird_user"));
    bareEnvironment.insert(QStringLiteral("FIREBIRD_LOCK"), kestrelFolder + QStringLiteral("/firebird_user"));
    const QStringList bareArguments { data + QStringLiteral("/deVudu/DB/kstl.gdb") };
    if (timeToPaint(bare, bareArguments, bareEnvironment) < 0) {
        std::fprintf(stderr, "the bare program did not show its window\n");
        return 1;
    }

    std::vector<double> kestrelTimes, bareTimes, ratios;
    for (int run = 0; run < runs; ++run) {
        const double b = timeToPaint(bare, bareArguments, bareEnvironment);
        const double k = timeToPaint(kestrel, {}, environment);
        if (b < 0 || k < 0) {
            std::fprintf(stderr, "a start failed\n");
            return 1;
        }
        bareTimes.push_back(b);
        kestrelTimes.push_back(k);
        ratios.push_back(k / b);
    }
    std::printf("start-up, process start to main window painted (%s):\n",
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? "display"
                                                       : qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM")));
    report("bare window attaching kstl.gdb", bareTimes);
    report("Kestrel", kestrelTimes);
    std::printf("  Kestrel / bare window: %.2f x (median of medians; runs %.2f - %.2f)\n",
        median(kestrelTimes) / median(bareTimes), *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
