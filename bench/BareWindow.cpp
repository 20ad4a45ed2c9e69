// bench_bare_window DATABASE [--japanese]: the reference for Kestrel's start-up, a plain Qt Widgets
// program that attaches the same embedded file through QIBASE (the environment gives the same Firebird
// root) and shows a QMainWindow. With --japanese the window holds one line of Japanese text in
// Kestrel's face and one in its bold: the least a window of Kestrel's draws, so the cost of loading
// and drawing a CJK face shows apart from Kestrel's own. It ends when its standard input closes (the
// engine's client library takes SIGTERM for itself).

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QSqlError>
#include <QVBoxLayout>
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
    if (app.arguments().contains(QStringLiteral("--japanese"))) {
        QFont font = QApplication::font();
        font.setFamily(QStringLiteral("Noto Sans CJK JP"));
        QApplication::setFont(font);
        auto *central = new QWidget;
        auto *layout = new QVBoxLayout(central);
        layout->addWidget(new QLabel(QStringLiteral("旅券番号 国籍 氏名 生年月日 在留資格 上陸年月日")));
        auto *bold = new QLabel(QStringLiteral("免税対象 合計金額 消費税額"));
        font.setBold(true);
        bold->setFont(font);
        layout->addWidget(bold);
        layout->addStretch();
        window.setCentralWidget(central);
    }
    window.resize(1024, 700);
    window.show();
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    return app.exec();
}
