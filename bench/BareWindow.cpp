// bench_bare_window DATABASE: the reference for Kestrel's start-up, a plain Qt Widgets program that
// attaches the same embedded file through QIBASE (the environment gives the same Firebird root) and
// shows a QMainWindow. It ends when its standard input closes (the engine's client library takes
// SIGTERM for itself).

#include <QApplication>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QSqlError>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"));
    db.setDatabaseName(app.arguments().value(1));
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    QMainWindow window;
    window.resize(1024, 700);
    window.show();
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    return app.exec();
}
