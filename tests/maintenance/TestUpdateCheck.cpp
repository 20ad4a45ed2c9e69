/*
 * Runs UpdateCheck on update lists written as text and compares the exact order of what it asks of
 * its host. Recorder stands in for that host: it logs each call and answers from preset fields, so
 * no network, dialog or installer is involved. The downloaded file and its signature are real,
 * though, made in a temporary folder with a key generated once for the class. The global
 * UpdateInstallerStarted and the files in that folder outlast a single test, so init resets both.
 */
#include "testsupport/TestRegistry.h"
#include "testsupport/TestSigningKey.h"

#include "core/KestrelProgramValues.h"
#include "maintenance/UpdateCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets the enum be a column type of the afterDownload table, whose values travel in QVariants.
Q_DECLARE_METATYPE(UpdateCheck::Download::Kind)

namespace {

// The installed state that the lists are measured against. Build 2.0.1 counts as equal, and a code
// date has to be later than 1 May 2024 to give a notice.
const QString kVersion = QStringLiteral("2.0.1");
const QDate kCodeDate(2024, 5, 1);

// The check's host as a log of what it was asked to do.
struct Recorder {
    QStringList log;
    QList<bool> confirmAnswers; // in order; OK when none is left
    // By default the server answers 200 and delivers the package, so a test sets only what should
    // go wrong.
    UpdateCheck::Download::Kind downloadKind = UpdateCheck::Download::Kind::Answered;
    int status = 200;
    QByteArray package = "the package";
    // Without a value the signature could not be fetched, which differs from one that was fetched
    // and does not match.
    std::optional<QByteArray> signature;
    bool opens = true;
    // What the installer file held at the moment it was to be started.
    QByteArray opened;

    // The lambdas keep a pointer to this Recorder, so it must outlive the check and stay where it
    // is. The tests declare it before the check for that reason.
    UpdateCheck::Host host()
    {
        UpdateCheck::Host h;
        h.hideNotices = [this] { log << QStringLiteral("hide"); };
        h.showProgramNotice = [this] { log << QStringLiteral("program notice"); };
        h.showCodeNotice = [this](UpdateCheck::CodeNotice notice) {
            log << (notice == UpdateCheck::CodeNotice::WithButton
                    ? QStringLiteral("code notice with button")
                    : QStringLiteral("code notice for the parent PC"));
        };
        h.inform = [this](const QString &text) { log << QStringLiteral("inform: ") + text; };
        h.confirm = [this](const QString &text) {
            log << QStringLiteral("confirm: ") + text;
            // Presets are used up one by one. After the last one each question is answered with
            // OK, so a test that wants a refusal has to provide it.
            return confirmAnswers.isEmpty() ? true : confirmAnswers.takeFirst();
        };
        h.refreshCodeTables = [this] { log << QStringLiteral("refresh"); };
        h.download = [this](const QString &location, const QString &path) {
            log << QStringLiteral("download ") + location;
            // The file is written even for a failed download or an error status, so the tests can
            // see what becomes of such a file. Only FileNotCreated leaves none.
            if (downloadKind != UpdateCheck::Download::Kind::FileNotCreated) {
                QFile file(path);
                if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    file.write(package);
            }
            return UpdateCheck::Download { downloadKind, status };
        };
        h.fetchSignature = [this](const QString &location) {
            log << QStringLiteral("signature ") + location;
            return signature;
        };
        h.startInstaller = [this](const QString &path) {
            log << QStringLiteral("start ") + QFileInfo(path).fileName();
            // Reads the file at the very moment of the start, so afterDownload can compare what
            // was handed over with what was signed.
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                opened = file.readAll();
            // An empty text means the installer was started; any other text is the reason it was
            // not.
            return opens ? QString() : QStringLiteral("no installer");
        };
        h.clearDownloadStatus = [this] { log << QStringLiteral("clear status"); };
        return h;
    }
};

// Gives the log entry that Recorder writes for the download question, so the expected lists use
// the program's own wording and follow it when it changes.
QString question()
{
    return QStringLiteral("confirm: ") + UpdateCheck::downloadQuestion();
}

QString inform(const QString &text)
{
    return QStringLiteral("inform: ") + text;
}

} // namespace

// m_dir is declared first and so removed last, after the key that was made inside it.
class TestUpdateCheck : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    TestSigningKey m_key;

    // Without dialogs the check runs silently: it may show notices but asks and informs nothing.
    // The installer folder and the public key are the same in each context.
    UpdateCheck::Context context(bool dialogs, DbMode mode = DbMode::MainPc) const
    {
        UpdateCheck::Context c;
        c.withDialogs = dialogs;
        c.programVersion = kVersion;
        c.codeUpdateDate = kCodeDate;
        c.mode = mode;
        c.installerFolder = m_dir.path();
        c.signingKeyPath = m_key.publicKey();
        return c;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The key is made once for all tests, after the folder that holds it has been checked.
        QVERIFY2(m_key.make(m_dir.path()), qPrintable(m_key.error()));
    }
    void init()
    {
        // The flag is global, so a start recorded by one test would otherwise show up in the next.
        UpdateInstallerStarted = false;
        // The end of afterDownload asks which of the two files exists. A file left by an earlier
        // row would make that answer wrong.
        QFile::remove(UpdateCheck::installerPath(m_dir.path()));
        QFile::remove(UpdateCheck::partialInstallerPath(m_dir.path()));
    }
    // Also lowered afterwards, so that other test classes in the same process do not find it set.
    void cleanup() { UpdateInstallerStarted = false; }

    // Notices and questions by list, mode and dialogs; every download here is declined.
    void notices_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<DbMode>("mode");
        QTest::addColumn<bool>("dialogs");
        QTest::addColumn<QStringList>("log");
        // The build entry carries a version and two package locations. Which of the two is used is
        // tested in locationByServerKind.
        const QByteArray same = "Kestrel_Latest_Build,2.0.1,https://h/e.deb,https://h/s.deb";
        const QByteArray newer = "Kestrel_Latest_Build,2.0.2,https://h/e.deb,https://h/s.deb";
        const QByteArray older = "Kestrel_Latest_Build,2.0.0,https://h/e.deb,https://h/s.deb";
        const QByteArray codeLater = "Code_Latest_Update,2024/05/02";
        const QByteArray codeSame = "Code_Latest_Update,2024/05/01";
        const QString hide = QStringLiteral("hide");
        const QString program = QStringLiteral("program notice");
        const QString codeButton = QStringLiteral("code notice with button");
        const QString codeParent = QStringLiteral("code notice for the parent PC");
        const QString codeQuestion = QStringLiteral("confirm: ") + UpdateCheck::codeQuestion();

        QTest::newRow("equal build, silent") << same << DbMode::MainPc << false << QStringList { hide };
        // Only a check with dialogs says that the program is up to date. The silent one just hides
        // old notices.
        QTest::newRow("equal build, dialogs")
            << same << DbMode::MainPc << true << QStringList { hide, inform(UpdateCheck::upToDateText()) };
        QTest::newRow("newer build, silent")
            << newer << DbMode::MainPc << false << QStringList { hide, program };
        // An older build in the list gives the same notice as a newer one: the versions are
        // compared for being different, not for their order.
        QTest::newRow("older build, silent")
            << older << DbMode::MainPc << false << QStringList { hide, program };
        QTest::newRow("newer build, dialogs")
            << newer << DbMode::MainPc << true << QStringList { hide, program, question() };
        // The same day is not later, so neither a notice nor a question follows.
        QTest::newRow("code same day, main PC") << codeSame << DbMode::MainPc << true << QStringList { hide };
        QTest::newRow("code later, main PC, silent")
            << codeLater << DbMode::MainPc << false << QStringList { hide, codeButton };
        QTest::newRow("code later, main PC, dialogs")
            << codeLater << DbMode::MainPc << true << QStringList { hide, codeButton, codeQuestion };
        // A PC that is not the main one cannot be offered the code update itself. It gets the
        // notice for the parent PC and, with dialogs, an information in place of the question.
        QTest::newRow("code later, other PC, silent")
            << codeLater << DbMode::OtherPc << false << QStringList { hide, codeParent };
        QTest::newRow("code later, other PC, dialogs")
            << codeLater << DbMode::OtherPc << true
            << QStringList { hide, codeParent, inform(UpdateCheck::codeAtParentPcText()) };
        // In this mode a later code date is passed over, even with dialogs.
        QTest::newRow("code later, headquarters")
            << codeLater << DbMode::HqBrowse << true << QStringList { hide };
        // 30 February is not a date, so the entry has no effect. The same goes for the unknown
        // lines and the empty list below: only the hiding of old notices remains.
        QTest::newRow("code with a bad date")
            << QByteArray("Code_Latest_Update,2024/02/30") << DbMode::MainPc << true << QStringList { hide };
        QTest::newRow("unknown lines")
            << QByteArray("<html>\nKestrel 2.0.2\n</html>") << DbMode::MainPc << true << QStringList { hide };
        QTest::newRow("empty list") << QByteArray() << DbMode::MainPc << true << QStringList { hide };
        // Refusing the download does not end the check. The code entry after it is still handled,
        // in the order of the list.
        QTest::newRow("build and code in order")
            << (newer + "\n" + codeLater) << DbMode::MainPc << true
            << QStringList { hide, program, question(), codeButton, codeQuestion };
    }
    void notices()
    {
        QFETCH(QByteArray, page);
        QFETCH(DbMode, mode);
        QFETCH(bool, dialogs);
        QFETCH(QStringList, log);
        Recorder recorder;
        // Two refusals cover the row with the most questions, the one with both a build and a code
        // entry. Without them Recorder would answer OK and a download would begin.
        recorder.confirmAnswers = { false, false };
        UpdateCheck check(context(dialogs, mode), recorder.host());
        // run() returns true only when an installer was started, which cannot happen once each
        // question is refused.
        QVERIFY(!check.run(UpdateList::parse(page)));
        QCOMPARE(recorder.log, log);
        QVERIFY(!UpdateInstallerStarted);
    }

    void codeRefreshOnOk()
    {
        Recorder recorder;
        UpdateCheck check(context(true), recorder.host());
        // No answers are preset, so the code question gets OK, and the refresh must be the last
        // thing logged.
        check.run(UpdateList::parse("Code_Latest_Update,2030/01/01"));
        QCOMPARE(recorder.log.last(), QStringLiteral("refresh"));
    }

    void silentNeverAsksNorDownloads()
    {
        Recorder recorder;
        UpdateCheck check(context(false), recorder.host());
        // All three entries could lead to a dialog: another build, an equal build and a later code
        // date. Recorder would say OK to any question, so a single one asked would show in the
        // log, along with what follows from it.
        QVERIFY(!check.run(UpdateList::parse("Kestrel_Latest_Build,9,https://h/e.deb,https://h/s.deb\n"
                                             "Kestrel_Latest_Build,2.0.1\nCode_Latest_Update,2030/01/01")));
        for (const QString &entry : recorder.log)
            QVERIFY2(!entry.startsWith(QLatin1String("confirm")) && !entry.startsWith(QLatin1String("inform"))
                    && !entry.startsWith(QLatin1String("download")) && entry != QLatin1String("refresh"),
                qPrintable(entry));
    }

    void locationByServerKind_data()
    {
        QTest::addColumn<bool>("noEmbMode");
        QTest::addColumn<QString>("location");
        // noEmbMode chooses between the two locations of an entry: false takes the first, true the
        // second.
        QTest::newRow("embedded") << false << QStringLiteral("https://h/emb.deb");
        QTest::newRow("normal server") << true << QStringLiteral("https://h/a server.deb");
    }
    void locationByServerKind()
    {
        QFETCH(bool, noEmbMode);
        QFETCH(QString, location);
        Recorder recorder;
        // The location is logged before the download fails, and the failure ends this entry before
        // any signature is asked for.
        recorder.downloadKind = UpdateCheck::Download::Kind::Failed;
        UpdateCheck::Context c = context(true);
        c.noEmbMode = noEmbMode;
        UpdateCheck check(c, recorder.host());
        // Fields may also be separated by blanks. Quotes then hold a location with a blank
        // together, and they are not part of the result.
        check.run(
            UpdateList::parse("Kestrel_Latest_Build 2.0.2 https://h/emb.deb \"https://h/a server.deb\""));
        QVERIFY(recorder.log.contains(QStringLiteral("download ") + location));
    }

    // What follows a download; a second build line shows whether the check went on.
    void afterDownload_data()
    {
        using Kind = UpdateCheck::Download::Kind;
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("signature"); // "good", "bad", "none"
        QTest::addColumn<bool>("opens");
        // Whether the tail reaches the second download tells apart the outcomes that end the whole
        // check from those that end only this entry.
        QTest::addColumn<QStringList>("tail"); // the log after "download"
        QTest::addColumn<bool>("started");
        const QString sig = QStringLiteral("signature https://h/1.deb.sig");
        const QString second = QStringLiteral("download https://h/2.deb");
        const QString runError = inform(UpdateCheck::runErrorText());
        // A file that cannot be created ends the whole check, so the second build line gets
        // neither a notice nor a question.
        QTest::newRow("file not created") << Kind::FileNotCreated << 0 << "good" << true
                                          << QStringList { inform(UpdateCheck::cannotCreateText()) } << false;
        // A download that broke off ends only its own entry, and the second build is offered as
        // usual.
        QTest::newRow("failed or aborted") << Kind::Failed << 0 << "good" << true
                                           << QStringList { inform(UpdateCheck::abortedText()),
                                                  QStringLiteral("program notice"), question(), second }
                                           << false;
        // An error status is treated as not found whatever its number, and it stops the check
        // before the signature is fetched.
        QTest::newRow("not found") << Kind::Answered << 404 << "good" << true
                                   << QStringList { inform(UpdateCheck::notFoundText()) } << false;
        QTest::newRow("server error") << Kind::Answered << 500 << "good" << true
                                      << QStringList { inform(UpdateCheck::notFoundText()) } << false;
        // A signature made for other content gives the run error without any start. The status is
        // cleared and the check goes on to the second build.
        QTest::newRow("bad signature") << Kind::Answered << 200 << "bad" << true
                                       << QStringList { sig, runError, QStringLiteral("clear status"),
                                              QStringLiteral("program notice"), question(), second }
                                       << false;
        // A signature that cannot be fetched counts the same as a wrong one: the package is not
        // started.
        QTest::newRow("no signature") << Kind::Answered << 200 << "none" << true
                                      << QStringList { sig, runError, QStringLiteral("clear status"),
                                             QStringLiteral("program notice"), question(), second }
                                      << false;
        // The signature is right but the start fails, so the message adds the reason and the full
        // path of the file, each on its own line.
        QTest::newRow("good, desktop fails")
            << Kind::Answered << 200 << "good" << false
            << QStringList { sig, inform(UpdateCheck::startingText()), QStringLiteral("start Kestrel_dl.deb"),
                   inform(UpdateCheck::runErrorText() + QStringLiteral("\r\n\r\nno installer\r\n")
                       + UpdateCheck::installerPath(m_dir.path())),
                   QStringLiteral("clear status"), QStringLiteral("program notice"), question(), second }
            << false;
        // A successful start ends the check, so the second build is not offered. This is the only
        // row where run() returns true.
        QTest::newRow("good") << Kind::Answered << 200 << "good" << true
                              << QStringList { sig, inform(UpdateCheck::startingText()),
                                     QStringLiteral("start Kestrel_dl.deb") }
                              << true;
    }
    void afterDownload()
    {
        using Kind = UpdateCheck::Download::Kind;
        QFETCH(Kind, kind);
        QFETCH(int, status);
        QFETCH(QString, signature);
        QFETCH(bool, opens);
        QFETCH(QStringList, tail);
        QFETCH(bool, started);
        Recorder recorder;
        recorder.downloadKind = kind;
        recorder.status = status;
        recorder.opens = opens;
        // One OK for each of the two build lines, so both get as far as their download.
        recorder.confirmAnswers = { true, true };
        if (signature == QLatin1String("good"))
            recorder.signature = m_key.sign(recorder.package);
        else if (signature == QLatin1String("bad"))
            recorder.signature = m_key.sign("another package");
        const auto entries = UpdateList::parse("Kestrel_Latest_Build,3,https://h/1.deb\n"
                                               "Kestrel_Latest_Build,4,https://h/2.deb\n");
        auto host = recorder.host();
        // Keeps Recorder's own download, because the replacement below still calls it for the
        // first line.
        const auto download = host.download;
        // The second line's file cannot be made, so that the check ends there.
        int downloads = 0;
        // The first call passes through with the result of the row. The second is logged and
        // reported as not created, an outcome that ends the check.
        host.download = [&](const QString &location, const QString &path) {
            if (++downloads == 2) {
                recorder.log << QStringLiteral("download ") + location;
                return UpdateCheck::Download { Kind::FileNotCreated, 0 };
            }
            return download(location, path);
        };
        UpdateCheck second(context(true), host);
        QCOMPARE(second.run(entries), started);
        // What comes before the first download, the hiding, the notice and the question, is left
        // to the notices test.
        const qsizetype at = recorder.log.indexOf(QStringLiteral("download https://h/1.deb"));
        QVERIFY(at >= 0);
        QStringList after = recorder.log.mid(at + 1);
        // Only a longer log is cut. A log that ends too early keeps its length and fails the
        // comparison.
        if (after.size() > tail.size())
            after = after.mid(0, tail.size()); // the second line's own end is not this row's business
        QCOMPARE(after, tail);
        QCOMPARE(bool(UpdateInstallerStarted), started);

        // Only a verified file carries the installer's name, and it is what the desktop got.
        const QString final = UpdateCheck::installerPath(m_dir.path());
        // The row whose start fails counts as verified too, since the file gets its final name
        // before the desktop is asked to open it.
        const bool verified = signature == QLatin1String("good") && kind == Kind::Answered && status == 200;
        // Compared in both directions: the final name must exist after a good signature and must
        // be absent in all other cases.
        QCOMPARE(QFile::exists(final), verified);
        if (verified)
            QCOMPARE(recorder.opened, recorder.package);
        else if (kind != Kind::FileNotCreated)
            QVERIFY(QFile::exists(
                UpdateCheck::partialInstallerPath(m_dir.path()))); // kept, overwritten next time
    }
};

KESTREL_TEST(TestUpdateCheck)
#include "TestUpdateCheck.moc"
