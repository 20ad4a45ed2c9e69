/*
 * Checks how window placements and grid layouts are turned into text, kept in an INI file and
 * applied again. The encoding and fitting functions run on tables; most other tests save or store
 * an entry, load it into a widget and compare geometry, state or return value. The active layout
 * profile is global state that decides which file is used. For that reason init() deletes the
 * active file before a test, and a test that switches the profile has to switch it back.
 */
#include "testsupport/TestRegistry.h"

#include "shared/AppDataFolder.h"
#include "shared/IniFile.h"
#include "shared/LayoutSettings.h"

#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QWidget>

class TestLayoutSettings : public QObject {
    Q_OBJECT

    static QString stored(const QString &section, const QString &key)
    {
        // Opens a new IniFile for each read, so the value comes from what was saved and not from
        // an object the test still holds.
        return IniFile(LayoutSettingsPath()).readString(section, key);
    }
    // Writes an entry without going through the save functions, so a test can set up placements
    // such as one off the screen. Entries already in the file have to survive, because some tests
    // call this twice.
    static void store(const QString &section, const QString &key, const QString &value)
    {
        IniFile ini(LayoutSettingsPath());
        ini.writeString(section, key, value);
        ini.save();
    }
    // This is geometry(), not availableGeometry(): a taskbar is not subtracted, and the load tests
    // work out their expected corners from the full screen.
    static QRect screenArea() { return QGuiApplication::primaryScreen()->geometry(); }

private slots:
    void clientRectFitsTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("client");
        QTest::addColumn<QRect>("expected");
        // Available 1024x560 (a taskbar of 40 below), frame 6/36/6/6.
        QTest::newRow("fits: unchanged") << QRect(100, 60, 800, 400) << QRect(100, 60, 800, 400);
        // The frame takes 36 + 6 = 42 of the height, which leaves 560 - 42 = 518 for the client.
        // The client goes to 6/36 so that the frame around it begins at 0/0.
        QTest::newRow("too tall: shrunk and moved up")
            << QRect(0, 0, 918, 642) << QRect(6, 36, 918, 560 - 42);
        QTest::newRow("too wide and tall") << QRect(50, 50, 1200, 900) << QRect(6, 36, 1024 - 12, 560 - 42);
        // Only x changes: the client may reach 1024 - 6 = 1018 on the right, so x becomes 1018 -
        // 300 = 718.
        QTest::newRow("off to the right")
            << QRect(900, 100, 300, 200) << QRect(1024 - 6 - 300, 100, 300, 200);
    }
    void clientRectFitsTheAvailableArea()
    {
        QFETCH(QRect, client);
        QFETCH(QRect, expected);
        QCOMPARE(FitClientRectIntoArea(client, QMargins(6, 36, 6, 6), QRect(0, 0, 1024, 560)), expected);
    }

    // Qt Test calls this before every test function and every data row. It removes the file of the
    // active profile only; a missing file just makes remove() return false, which is ignored.
    void init() { QFile::remove(LayoutSettingsPath()); }

    void fileLivesInDataFolder()
    {
        // Only the end is compared, since the folder in front depends on the user and the system.
        QVERIFY(LayoutSettingsPath().endsWith(QStringLiteral("/deVudu/Kestrel/Kestrel2.ini")));
    }

    void encode_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<int>("show");
        QTest::addColumn<QString>("text");
        // Five 32-bit integers, low byte first: left 100 = 64000000, top 50 = 32000000, right 100
        // + 800 = 900 = 84030000, bottom 50 + 600 = 650 = 8A020000, show 1 = 01000000. Right and
        // bottom lie one past the last pixel, unlike QRect::right() and bottom().
        QTest::newRow("normal") << QRect(100, 50, 800, 600) << 1
                                << QStringLiteral("64000000320000008403000"
                                                  "08A02000001000000");
        // Negative coordinates are two's complement, so -8 becomes F8FFFFFF; right is -8 + 1024 =
        // 1016 = F8030000.
        QTest::newRow("maximised, left of the screen")
            << QRect(-8, -8, 1024, 768) << 3 << QStringLiteral("F8FFFFFFF8FFFFFFF8030000F802000003000000");
    }
    void encode()
    {
        QFETCH(QRect, rect);
        QFETCH(int, show);
        QFETCH(QString, text);
        QCOMPARE(EncodeFormPlacement({ rect, show }), text);
        const auto back = DecodeFormPlacement(text);
        QVERIFY(back.has_value());
        QCOMPARE(back->normalRect, rect);
        QCOMPARE(back->showCommand, show);
        QCOMPARE(DecodeFormPlacement(text.toLower())->normalRect, rect);
    }

    void decodeOddValues()
    {
        // Sixteen bytes hold the rectangle alone and are accepted, with show command 0. One byte
        // less, or one character that is no hex digit, rejects the whole text.
        const auto rectOnly = DecodeFormPlacement(QStringLiteral("6400000032000000840300008A020000"));
        QVERIFY(rectOnly.has_value());
        QCOMPARE(rectOnly->normalRect, QRect(100, 50, 800, 600));
        QCOMPARE(rectOnly->showCommand, 0);
        QVERIFY(!DecodeFormPlacement(QStringLiteral("6400000032000000840300008A0200")).has_value());
        QVERIFY(!DecodeFormPlacement(QString()).has_value());
        QVERIFY(!DecodeFormPlacement(QStringLiteral("6400000032000000840300008A02000G01000000")).has_value());
    }

    void fitIntoArea_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("inside stays") << QRect(10, 20, 300, 200) << QRect(10, 20, 300, 200);
        // 1500 + 300 = 1800 passes the right edge of 1600 by 200, so x drops to 1300. The
        // rectangle is moved, not shrunk.
        QTest::newRow("beyond right") << QRect(1500, 100, 300, 200) << QRect(1300, 100, 300, 200);
        QTest::newRow("beyond left") << QRect(-50, 100, 300, 200) << QRect(0, 100, 300, 200);
        QTest::newRow("beyond bottom") << QRect(100, 900, 300, 200) << QRect(100, 800, 300, 200);
        QTest::newRow("beyond top") << QRect(100, -30, 300, 200) << QRect(100, 0, 300, 200);
        QTest::newRow("right edge exactly") << QRect(1300, 0, 300, 200) << QRect(1300, 0, 300, 200);
        // 2000 x 1200 cannot fit into 1600 x 1000. The left and top edges win, the size is kept,
        // and the rest hangs over on the right and below.
        QTest::newRow("larger: left and top edges") << QRect(200, 300, 2000, 1200) << QRect(0, 0, 2000, 1200);
    }
    void fitIntoArea()
    {
        QFETCH(QRect, rect);
        QFETCH(QRect, expected);
        QCOMPARE(FitRectIntoArea(rect, QRect(0, 0, 1600, 1000)), expected);
        // An area that does not start at 0, as a second monitor.
        QCOMPARE(FitRectIntoArea(rect.translated(1600, 0), QRect(1600, 0, 1600, 1000)),
            expected.translated(1600, 0));
    }

    void saveNormalWindow()
    {
        QWidget window;
        window.setGeometry(120, 80, 400, 300);
        window.show();
        // The window system may adjust the geometry while showing, so the test waits here and
        // later compares with window.geometry() instead of the numbers set above.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SaveFormPlacement(window, QStringLiteral("KeyBoardForm"), 0);
        const auto placement
            = DecodeFormPlacement(stored(QStringLiteral("WINDOWS"), QStringLiteral("KeyBoardForm")));
        QVERIFY(placement.has_value());
        QCOMPARE(placement->normalRect, window.geometry());
        QCOMPARE(placement->showCommand, kShowNormal);
        QCOMPARE(
            stored(QStringLiteral("Windows"), QStringLiteral("KeyBoardForm_SplitH")), QStringLiteral("0"));
    }

    void saveMaximisedWindowKeepsNormalRect()
    {
        QWidget window;
        window.setGeometry(150, 90, 420, 310);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Taken before maximising, because geometry() gives the maximised rectangle afterwards.
        const QRect normal = window.geometry();
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        SaveFormPlacement(window, QStringLiteral("MainForm"), 233);
        const QString text = stored(QStringLiteral("WINDOWS"), QStringLiteral("MainForm"));
        QCOMPARE(text, EncodeFormPlacement({ normal, kShowMaximized }));
        // Pins the stored number itself; the comparison above takes it from kShowMaximized and
        // could still pass if that constant changed.
        QVERIFY(text.endsWith(QStringLiteral("03000000")));
        QCOMPARE(stored(QStringLiteral("Windows"), QStringLiteral("MainForm_SplitH")), QStringLiteral("233"));

        QWidget again;
        // Loading sets the state on a window that is not shown yet. The showNormal() below then
        // proves that the normal rectangle was restored along with it.
        QCOMPARE(LoadFormPlacement(again, QStringLiteral("MainForm"), false), 233);
        QVERIFY(again.windowState() & Qt::WindowMaximized);
        again.show();
        QTRY_VERIFY(again.isMaximized());
        again.showNormal();
        QTRY_COMPARE(again.geometry(), normal);
    }

    // A split of -1 stands for no split position: no entry is written, and loading returns -1 when
    // the entry is missing. A split of 0 is a real value and is stored, as saveNormalWindow()
    // checks.
    void splitMinusOneIsNotWritten()
    {
        QWidget window;
        window.setGeometry(10, 10, 200, 100);
        SaveFormPlacement(window, QStringLiteral("OCRForm"), -1);
        QVERIFY(!IniFile(LayoutSettingsPath())
                     .valueExists(QStringLiteral("Windows"), QStringLiteral("OCRForm_SplitH")));
    }

    void loadMovesWindowBackOntoScreen()
    {
        const QRect area = screenArea();
        // Saved partly beyond the right and bottom edges of the screen.
        const QRect saved(area.right() - 100, area.bottom() - 50, 300, 200);
        store(QStringLiteral("WINDOWS"), QStringLiteral("CountryListForm"),
            EncodeFormPlacement({ saved, kShowNormal }));
        QWidget window;
        window.setGeometry(5, 5, 50, 50);
        QCOMPARE(LoadFormPlacement(window, QStringLiteral("CountryListForm"), false), -1);
        // On an 800 x 600 screen at 0/0 the saved corner is 699/549, since QRect::right() is 799
        // and bottom() 599, and loading moves it to 500/400. The expectation uses x() + width()
        // because right() would be one pixel short.
        QCOMPARE(window.geometry(),
            QRect(area.x() + area.width() - 300, area.y() + area.height() - 200, 300, 200));
        QVERIFY(!(window.windowState() & Qt::WindowMaximized));
    }

    void loadFarAwayGoesToNearestScreen()
    {
        const QRect area = screenArea();
        // This rectangle lies far outside the screen and ends in the top left corner of the
        // nearest one, with its size kept. The expectation takes the primary screen to be the
        // nearest.
        store(QStringLiteral("WINDOWS"), QStringLiteral("PortListForm"),
            EncodeFormPlacement({ QRect(-5000, -4000, 300, 200), kShowNormal }));
        QWidget window;
        LoadFormPlacement(window, QStringLiteral("PortListForm"), false);
        QCOMPARE(window.geometry(), QRect(area.topLeft(), QSize(300, 200)));
    }

    void loadPositionOnlyKeepsSize()
    {
        store(QStringLiteral("WINDOWS"), QStringLiteral("CustomerDForm"),
            EncodeFormPlacement({ QRect(30, 40, 500, 400), kShowNormal }));
        QWidget window;
        window.resize(222, 111);
        // With true as the last argument only the position is taken: 30/40 comes from the file,
        // 222 x 111 stays from the window.
        LoadFormPlacement(window, QStringLiteral("CustomerDForm"), true);
        QCOMPARE(window.geometry(), QRect(30, 40, 222, 111));
    }

    void namesIgnoreCase()
    {
        store(QStringLiteral("windows"), QStringLiteral("SHIPLISTFORM"),
            EncodeFormPlacement({ QRect(60, 70, 320, 240), kShowNormal }));
        // The section is spelled differently in the two store() calls, and name and suffix differ
        // in case from the form asked for below; both entries still have to be found.
        store(QStringLiteral("WINDOWS"), QStringLiteral("shiplistform_splith"), QStringLiteral("77"));
        QWidget window;
        QCOMPARE(LoadFormPlacement(window, QStringLiteral("ShipListForm"), false), 77);
        QCOMPARE(window.geometry(), QRect(60, 70, 320, 240));
    }

    void missingNameKeepsDesignedPlacement()
    {
        // The entry of another window is present with show command 3, so a load that picked the
        // wrong one would move or maximise this window.
        store(QStringLiteral("WINDOWS"), QStringLiteral("OtherForm"),
            EncodeFormPlacement({ QRect(1, 2, 300, 300), 3 }));
        QWidget window;
        window.setGeometry(33, 44, 255, 166);
        QCOMPARE(LoadFormPlacement(window, QStringLiteral("NoteListForm"), false), -1);
        QCOMPARE(window.geometry(), QRect(33, 44, 255, 166));
        QVERIFY(!(window.windowState() & Qt::WindowMaximized));
    }

    void placementsOfOtherWindowsSurvive()
    {
        QWidget a, b;
        a.setGeometry(10, 10, 200, 150);
        b.setGeometry(300, 200, 250, 180);
        SaveFormPlacement(a, QStringLiteral("TransListForm"), 0);
        SaveFormPlacement(b, QStringLiteral("lqCodeListForm"), 0);
        // These start values differ from the saved ones, so a load that leaves them untouched is
        // noticed.
        int index = 0;
        bool desc = false;
        QStandardItemModel model(1, 2);
        QTableView grid;
        grid.setModel(&model);
        // The grid shares the file with the windows under this profile, so this save must keep the
        // two placements written before it.
        SaveGridLayout(QStringLiteral("HeaderTableDBplGrid2"), grid, 1, true);
        QWidget a2, b2;
        LoadFormPlacement(a2, QStringLiteral("TransListForm"), false);
        LoadFormPlacement(b2, QStringLiteral("lqCodeListForm"), false);
        QCOMPARE(a2.geometry(), a.geometry());
        QCOMPARE(b2.geometry(), b.geometry());
        LoadGridLayout(QStringLiteral("HeaderTableDBplGrid2"), grid, index, desc);
        QCOMPARE(index, 1);
        QCOMPARE(desc, true);
    }

    void gridLayoutRoundTrip()
    {
        QStandardItemModel model(2, 4);
        QTableView grid;
        grid.setModel(&model);
        // A width of 0 must come back as 0 and not count as a missing value.
        const int widths[] = { 40, 155, 0, 310 };
        for (int i = 0; i < 4; ++i)
            grid.horizontalHeader()->resizeSection(i, widths[i]);
        SaveGridLayout(QStringLiteral("HeaderTableDBplGrid2"), grid, 3, false);
        QCOMPARE(stored(QStringLiteral("DBGrid"), QStringLiteral("HeaderTableDBplGrid2_ColumnWidth1")),
            QStringLiteral("155"));
        QCOMPARE(stored(QStringLiteral("DBGrid"), QStringLiteral("HeaderTableDBplGrid2_SortIndex")),
            QStringLiteral("3"));
        QCOMPARE(stored(QStringLiteral("DBGrid"), QStringLiteral("HeaderTableDBplGrid2_SortDesc")),
            QStringLiteral("0"));

        QStandardItemModel model2(0, 5); // one column more than was saved
        QTableView other;
        other.setModel(&model2);
        // Column 4 has no saved width, so its 77 has to stay.
        other.horizontalHeader()->resizeSection(4, 77);
        int index = -5;
        bool desc = true;
        LoadGridLayout(QStringLiteral("headertabledbplgrid2"), other, index, desc);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(other.horizontalHeader()->sectionSize(i), widths[i]);
        QCOMPARE(other.horizontalHeader()->sectionSize(4), 77);
        QCOMPARE(index, 3);
        QCOMPARE(desc, false);
    }

    void pantrixPlacementAndGridFiles()
    {
        QStandardItemModel model(1, 2);
        QTableView goodsList;
        goodsList.setModel(&model);
        goodsList.horizontalHeader()->resizeSection(1, 123);
        LayoutProfile pantrix = PantrixLayoutProfile();
        // SaveFormPlacement() runs this hook, which is how the grid gets saved below without a
        // call of its own. The lambda holds goodsList by reference, so the profile must be
        // replaced before this function ends.
        pantrix.afterPlacementSave
            = [&goodsList] { SaveGridLayout(QStringLiteral("Grid1"), goodsList, 1, true); };
        SetLayoutProfile(pantrix);
        QCOMPARE(LayoutSettingsPath(), KestrelDataFolder() + QStringLiteral("/Pantrix2.ini"));
        // init() ran under the other profile and did not touch this file or the grid file below.
        // Both are removed here, as a left-over entry could satisfy the comparisons.
        QFile::remove(LayoutSettingsPath());
        const QString gridFile = AppDataFolder() + QStringLiteral("/deVudu/Pantrix2.ini");
        QFile::remove(gridFile);

        QWidget window;
        window.setGeometry(100, 50, 800, 661);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SaveFormPlacement(window, QStringLiteral("SecCatCodeListForm"), 0);
        const QString placement = stored(QStringLiteral("WINDOWS"), QStringLiteral("SecCatCodeListForm"));
        const IniFile grids(gridFile);
        // Put back before the comparisons that follow, because a failed QCOMPARE leaves the
        // function at once and later tests would then run on the wrong profile.
        SetLayoutProfile(KestrelLayoutProfile());
        // Right is 100 + 800 = 900 = 84030000 and bottom is 50 + 661 = 711 = C7020000.
        QCOMPARE(placement, QStringLiteral("640000003200000084030000C702000001000000"));
        // This profile ends the split key in _SplitWidth, not _SplitH.
        QCOMPARE(IniFile(KestrelDataFolder() + QStringLiteral("/Pantrix2.ini"))
                     .readString(QStringLiteral("Windows"), QStringLiteral("SecCatCodeListForm_SplitWidth")),
            QStringLiteral("0"));
        // Grid entries of this profile stand in section WINDOWS of a file of their own, not in
        // section DBGrid of the placement file.
        QCOMPARE(grids.readString(QStringLiteral("WINDOWS"), QStringLiteral("Grid1_ColumnWidth1")),
            QStringLiteral("123"));
        QCOMPARE(grids.readString(QStringLiteral("WINDOWS"), QStringLiteral("Grid1_SortDesc")),
            QStringLiteral("1"));
        // init() deleted this file before the test, so finding it would mean that a save went to
        // the other profile's file.
        QVERIFY(!QFile::exists(KestrelLayoutProfile().placementFile()));
    }

    void pantrixWindowComesBackWhereItWas()
    {
        SetLayoutProfile(PantrixLayoutProfile());
        const QRect area = screenArea();
        // On a monitor that is no longer there, far right of the screen.
        const QRect colour(area.right() + 2000, 40, 300, 200);
        // A second entry with other numbers shows that the load picks by name.
        store(QStringLiteral("WINDOWS"), QStringLiteral("SecCatCodeListForm"),
            EncodeFormPlacement({ QRect(10, 10, 250, 150), kShowNormal }));
        store(QStringLiteral("WINDOWS"), QStringLiteral("SecColorCodeListForm"),
            EncodeFormPlacement({ colour, kShowNormal }));
        QWidget window;
        const int split = LoadFormPlacement(window, QStringLiteral("SecColorCodeListForm"), false);
        SetLayoutProfile(KestrelLayoutProfile());
        QCOMPARE(split, -1);
        // This profile restores the rectangle as saved, even 2000 pixels beyond the screen, where
        // the other profile moves the window back.
        QCOMPARE(window.geometry(), colour);
    }

    void gridLayoutDefaults()
    {
        QStandardItemModel model(0, 2);
        QTableView grid;
        grid.setModel(&model);
        grid.horizontalHeader()->resizeSection(0, 91);
        int index = 7;
        bool desc = true;
        // Nothing is stored, so the width stays as it is. index and desc are overwritten with 0
        // and false all the same, so a caller cannot pass its own defaults through them.
        LoadGridLayout(QStringLiteral("HeaderTableDBplGrid2"), grid, index, desc);
        QCOMPARE(grid.horizontalHeader()->sectionSize(0), 91);
        QCOMPARE(index, 0);
        QCOMPARE(desc, false);
    }
};

KESTREL_TEST(TestLayoutSettings)
#include "TestLayoutSettings.moc"
