// Times the goods import of 100,000 rows, read from a CP932 and from a UTF-8 file and registered
// through GoodsImportReader and GoodsImportRegistration, against isql-fb inserting the same rows
// in one transaction. Each run makes its own goods database in a temporary folder. The memory is
// measured in a child process of its own (`--window FILE DATABASE`) that shows the import window,
// reads the file into it and registers its rows as the clerk does: the peak resident memory above
// the empty window, so that making the files and the script does not count.
#include "bench/BenchDatabase.h"
#include "goods_editor/GoodsDatabase.h"
#include "goods_editor/GoodsImportGridModel.h"
#include "goods_editor/GoodsImportReader.h"
#include "goods_editor/GoodsImportRegistration.h"
#include "goods_editor/TptrxCSVImportForm.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/DatabaseScript.h"
#include "shared/FirebirdEnv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kRows = 100000;

QString janOf(int i)
{
    const QString twelve = QStringLiteral("45%1").arg(i, 10, 10, QLatin1Char('0'));
    int sum = 0;
    for (int k = 0; k < 12; ++k)
        sum += twelve.at(k).digitValue() * (k % 2 == 0 ? 1 : 3);
    return twelve + QString::number((10 - sum % 10) % 10);
}

QString csvText()
{
    QString text = QStringLiteral(
        "JANコード,品番,品名,メーカー,取引先,取引先名,カテゴリ,柄色,原価,売価,単位,税,物品,酒税,品目,度数,"
        "税率,容量,酒税抜\r\n"
        "JAN_CODE,GOODS_CODE,GOODS_NAME,MAKER_NAME,SUPP_CODE,SUPP_NAME,SEC_CAT_CODE,SEC_COLOR_CODE,"
        "PRICE1,PRICE2,GOODS_UNIT_NAME,TAX_1,TAXFREE_GOODS_TYPE,TAXFREE_LQINDIVIDUAL,"
        "TAXFREE_LQCODE,TAXFREE_LQALCOHOL,TAXFREE_LQTAXRATE,TAXFREE_LQCAPACITY,TAXFREE_LQPRICE\r\n");
    for (int i = 0; i < kRows; ++i)
        text += QStringLiteral(
            "%1,A-%2,①日本酒 純米㈱ %2,蔵元,00001,問屋,01,02,800,1500,本,1,2,1,LQ1,15,-1,720,-1\r\n")
                    .arg(janOf(i))
                    .arg(i);
    return text;
}

QString sqlScript()
{
    QString sql = QStringLiteral("SET NAMES UTF8;\n");
    for (int i = 0; i < kRows; ++i)
        sql += QStringLiteral(
            "INSERT INTO GOODS_TABLE (JAN_CODE, GOODS_CODE, GOODS_NAME, MAKER_NAME, SUPP_CODE, SUPP_NAME, "
            "SEC_CAT_CODE, SEC_COLOR_CODE, PRICE1, PRICE2, GOODS_UNIT_NAME, TAX_1, TAXFREE_GOODS_TYPE, "
            "TAXFREE_LQINDIVIDUAL, TAXFREE_LQCODE, TAXFREE_LQALCOHOL, TAXFREE_LQTAXRATE, "
            "TAXFREE_LQCAPACITY, TAXFREE_LQPRICE, UPDATETIME) VALUES ('%1', 'A-%2', '①日本酒 純米㈱ %2', "
            "'蔵元', '00001', '問屋', '01', '02', 800, 1500, '本', '1', '2', '1', 'LQ1', 15, -1, 720, -1, "
            "CURRENT_TIMESTAMP);\n")
                   .arg(janOf(i))
                   .arg(i);
    return sql + QStringLiteral("COMMIT;\n");
}

QString makeGoodsDb(const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    CreateDatabaseFromScript(path, DatabaseCreationScript(QStringLiteral("qn_goods.gdb")),
        QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    return path;
}

// The goods list's sort indexes of a new file switched off: the table as it was before them.
void withoutSortIndexes(const QString &path)
{
    const QString connection = QStringLiteral("cost-bare");
    {
        QSqlDatabase bare = AttachBenchDatabase(path, connection);
        for (const QString &name : GoodsDatabase::sortIndexNames())
            RunBenchStatement(bare, QStringLiteral("ALTER INDEX %1 INACTIVE").arg(name));
        bare.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

double registerThroughClasses(const QString &path, const GoodsImportRows &rows, bool reportMemory = true)
{
    const QString connection = QStringLiteral("bench-") + path;
    AttachBenchDatabase(path, connection);
    // The peak is reset, so that VmHWM afterwards is the peak of the registration alone.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    const bool peakReset = clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
    clearRefs.close();
    const auto before = BenchResidentMemory();
    QElapsedTimer timer;
    timer.start();
    const auto outcome
        = GoodsImportRegistration(connection).run(GoodsImportRegistration::Mode::Add, rows, true, {});
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!outcome.stored)
        throw AppError(outcome.message);
    if (peakReset && reportMemory)
        std::printf("resident while registering: %.1f MB before, peak %.1f MB\n", before.first,
            BenchResidentMemory().second);
    QSqlDatabase::database(connection).close();
    QSqlDatabase::removeDatabase(connection);
    return seconds;
}

// Starts counting the peak resident memory (VmHWM) afresh; false where the kernel does not let it.
bool resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Shows the import window on an empty goods database, reads the file into its grid and registers
// the rows with the additional registration; prints the resident memory above the empty window.
int measureWindow(const QString &csvPath, const QString &databasePath)
{
    PrepareEmbeddedFirebirdEnv();
    const QString connection = QStringLiteral("bench-goods");
    AttachBenchDatabase(databasePath, connection);
    SetMessageAnswerer([](const AppMessage &) { return MsgButton::OK; });
    double readSeconds = 0;
    double registerSeconds = 0;
    double emptyWindow = 0;
    double withRows = 0;
    double peak = 0;
    int rows = 0;
    bool peakReset = false;
    {
        TptrxCSVImportForm form;
        form.setConnections(connection, connection);
        form.setOptions(false, false, true);
        form.setFileChooser([csvPath](QWidget *, const QString &) { return csvPath; });
        form.show();
        QCoreApplication::processEvents();
        const auto waitForWork = [&form] {
            QEventLoop loop;
            QObject::connect(&form, &TptrxCSVImportForm::workFinished, &loop, &QEventLoop::quit);
            loop.exec();
        };
        emptyWindow = BenchResidentMemory().first;
        peakReset = resetPeak();
        QElapsedTimer timer;
        timer.start();
        form.Button1Click();
        waitForWork();
        readSeconds = timer.nsecsElapsed() / 1e9;
        rows = int(form.gridModel()->rowCount());
        withRows = BenchResidentMemory().first;
        timer.restart();
        form.AddDBButtonClick();
        waitForWork();
        registerSeconds = timer.nsecsElapsed() / 1e9;
        peak = BenchResidentMemory().second;
    }
    QSqlDatabase::database(connection).close();
    QSqlDatabase::removeDatabase(connection);
    if (rows != kRows) {
        std::fprintf(stderr, "read %d rows, not %d\n", rows, kRows);
        return 1;
    }
    std::printf("empty window %.1f MB, %.1f MB with %d rows in the grid (%.1f MB more); ", emptyWindow,
        withRows, rows, withRows - emptyWindow);
    if (peakReset)
        std::printf("peak %.1f MB: %.1f MB above the empty window; ", peak, peak - emptyWindow);
    else
        std::printf("peak not measurable here; ");
    std::printf("read %.2f s, registered %.2f s\n", readSeconds, registerSeconds);
    return 0;
}

// Runs this program again with `--window FILE DATABASE`.
void printWindowMemoryOf(const char *label, const QString &path, const QString &databasePath)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--window"), path, databasePath });
    child.waitForFinished(-1);
    std::printf("%s through the import window: %s", label, child.readAllStandardOutput().constData());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--window") == 0) {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return RunBench([&] {
            if (measureWindow(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) != 0)
                throw AppError(QStringLiteral("the import window's run failed"));
        });
    }
    QCoreApplication app(argc, argv);
    return RunBench([] {
        PrepareEmbeddedFirebirdEnv();
        QTemporaryDir dir;
        const QString text = csvText();
        const QString utf8Path = dir.filePath(QStringLiteral("goods-utf8.csv"));
        const QString cp932Path = dir.filePath(QStringLiteral("goods-cp932.csv"));
        {
            QFile f(utf8Path);
            f.open(QIODevice::WriteOnly);
            f.write(text.toUtf8());
        }
        QProcess iconv;
        iconv.setStandardInputFile(utf8Path);
        iconv.setStandardOutputFile(cp932Path);
        iconv.start(QStringLiteral("iconv"),
            { QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), QStringLiteral("CP932") });
        iconv.waitForFinished(-1);
        printWindowMemoryOf("CP932", cp932Path, makeGoodsDb(dir.path(), QStringLiteral("window-cp932.gdb")));
        printWindowMemoryOf("UTF-8", utf8Path, makeGoodsDb(dir.path(), QStringLiteral("window-utf8.gdb")));

        const QString sqlPath = dir.filePath(QStringLiteral("insert.sql"));
        {
            QFile f(sqlPath);
            f.open(QIODevice::WriteOnly);
            f.write(sqlScript().toUtf8());
        }
        // isql-fb into the table as it is and as it was before the sort indexes.
        const auto runIsql = [&](const QString &name, bool sortIndexes) {
            const QString isqlDb = makeGoodsDb(dir.path(), name);
            if (!sortIndexes)
                withoutSortIndexes(isqlDb);
            QElapsedTimer timer;
            timer.start();
            QProcess isql;
            isql.start(QStringLiteral("isql-fb"),
                { QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                    QStringLiteral("-ch"), QStringLiteral("UTF8"), QStringLiteral("-i"), sqlPath, isqlDb });
            isql.waitForFinished(-1);
            const double seconds = timer.nsecsElapsed() / 1e9;
            const QByteArray errors = isql.readAllStandardError();
            std::printf("isql-fb, %d inserts in one transaction%s: %.2f s%s\n", kRows,
                sortIndexes ? "" : " without the sort indexes", seconds,
                errors.isEmpty() ? "" : (" (errors: " + errors.left(200) + ")").constData());
            return seconds;
        };
        const double isqlSeconds = runIsql(QStringLiteral("isql.gdb"), true);
        const double isqlBareSeconds = runIsql(QStringLiteral("isql-bare.gdb"), false);
        QElapsedTimer timer;

        // The first read of a process also pays for growing the heap; it is timed apart.
        timer.restart();
        GoodsImportReader::readFile(utf8Path, { false, true, false }, {});
        std::printf("first read of the process (UTF-8): %.2f s\n", timer.nsecsElapsed() / 1e9);
        for (const auto &[label, path] :
            { std::pair { "CP932", cp932Path }, std::pair { "UTF-8", utf8Path } }) {
            timer.restart();
            const auto read = GoodsImportReader::readFile(path, { false, true, false }, {});
            const double readSeconds = timer.nsecsElapsed() / 1e9;
            if (!read.complete || read.rows.size() != kRows)
                throw AppError(QStringLiteral("read failed: ") + read.error);
            const double registerSeconds = registerThroughClasses(
                makeGoodsDb(dir.path(), QStringLiteral("%1.gdb").arg(QString::fromLatin1(label))), read.rows);
            std::printf(
                "%s: read %.2f s (%.2f x isql), registered %.2f s (%.2f x isql, %.2f x isql without the "
                "sort indexes)\n",
                label, readSeconds, readSeconds / isqlSeconds, registerSeconds, registerSeconds / isqlSeconds,
                registerSeconds / isqlBareSeconds);
        }

        // What the goods list's sort indexes cost the import: the same rows into a file without them
        // and one with them, in turn, the best of two rounds each.
        const auto read = GoodsImportReader::readFile(utf8Path, { false, true, false }, {});
        double best[2] = { 1e18, 1e18 };
        for (int round = 0; round < 2; ++round) {
            for (int with = 0; with < 2; ++with) {
                const QString path
                    = makeGoodsDb(dir.path(), QStringLiteral("cost-%1-%2.gdb").arg(round).arg(with));
                if (with == 0)
                    withoutSortIndexes(path);
                best[with] = std::min(best[with], registerThroughClasses(path, read.rows, false));
            }
        }
        std::printf("import without the sort indexes %.2f s, with them %.2f s: %.2f x\n", best[0], best[1],
            best[1] / best[0]);
    });
}
