#include "FreshHome.h"
#include "OpenedFiles.h"
#include "TestRegistry.h"

#include "shared/FirebirdClient.h"
#include "shared/FirebirdEnv.h"

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <memory>

// Runs one registered test class: `test_<folder> <Class> [QtTest options]`, or every class when
// none is named. Each run gets a fresh home folder of its own.
int main(int argc, char *argv[])
{
    FreshHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GuardOpenedFiles();

    QStringList args = app.arguments();
    QStringList chosen;
    if (args.size() > 1 && !args.at(1).startsWith(QLatin1Char('-'))) {
        if (!TestRegistry::classes().count(args.at(1))) {
            std::fprintf(stderr, "no test class %s in this executable\n", qPrintable(args.at(1)));
            return 2;
        }
        chosen << args.at(1);
        args.removeAt(1);
    } else {
        for (const auto &entry : TestRegistry::classes())
            chosen << entry.first;
    }

    int failures = 0;
    for (const QString &name : chosen) {
        std::unique_ptr<QObject> test = TestRegistry::classes().at(name)();
        failures += QTest::qExec(test.get(), args);
    }
    // The engine's lock and root folders are in the fresh home: it shuts down while they are still
    // there (its own handler at exit comes after the home is gone).
    ClearStaleErrno();
    Fbclient::fb_shutdown(0, fb_shutrsn_app_stopped);
    return failures == 0 ? 0 : 1;
}
