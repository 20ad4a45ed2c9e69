/*
 * Looks up articles by JAN code in GoodsLinesPanel and checks what lands on the active goods line.
 * connect() builds a main database with liquor rates and a goods database, then gives the panel
 * one active entry line; addGoods() stores an article, and JanCodeSearch() copies it to the line.
 * The tests compare fields, warning beeps and messages for articles that are found, unknown or
 * liquor, and for a goods database without its table.
 */
#include "testsupport/MainPcSettings.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "core/KestrelDatabase.h"
#include "core/KestrelProgramValues.h"
#include "core/KestrelSettings.h"
#include "sales_desk/GoodsLinesPanel.h"
#include "sales_desk/TKstlGoodsFrame.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/TNumberEdit.h"
#include "shared/WarningSound.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

namespace {

// Code 013 has two rate rows: one from 37 to 99 degrees, starting at 370,000 and rising by 10,000
// a degree, and one from 1 to 37 that yields no rate for the 20 degrees used below.
const QString kLiquorCodes
    = QStringLiteral("INSERT INTO LQCODE_TABLE VALUES ('013', 'ウイスキー');"
                     "INSERT INTO LQRATE_TABLE VALUES (1, '013', 370000, 10000, 37, 37, 99, '2023-10-01');"
                     "INSERT INTO LQRATE_TABLE VALUES (2, '013', 1, 1, 90, 1, 37, '2023-10-01');");

} // namespace

class TestGoodsLinesPanel : public QObject {
    Q_OBJECT

    KestrelSettings *m_settings = nullptr;
    // Every test answers the messages; an unexpected one shows up in its texts.
    std::unique_ptr<ScriptedMessageAnswers> m_messages;
    std::unique_ptr<TestDatabase> m_kstl;
    std::unique_ptr<TestDatabase> m_goods;
    std::unique_ptr<KestrelDatabase> m_database;
    // Reaches m_database through a hook, so it is declared after the database and destroyed before
    // it.
    std::unique_ptr<GoodsLinesPanel> m_panel;

    // goodsScript replaces the script that builds qn_goods.gdb, so a test can leave out a column
    // or the whole goods table. The name hides QObject::connect inside this class.
    void connect(const QString &goodsScript = {})
    {
        m_kstl = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"), WithoutSeededCodes(kLiquorCodes));
        QVERIFY2(m_kstl->isValid(), qPrintable(m_kstl->error()));
        TestDatabase::Options options;
        options.folder = m_kstl->folder();
        options.script = goodsScript;
        m_goods = std::make_unique<TestDatabase>(QStringLiteral("qn_goods.gdb"), options);
        QVERIFY2(m_goods->isValid(), qPrintable(m_goods->error()));
        m_database = std::make_unique<KestrelDatabase>();
        const DatabaseConnectionSettings settings = MainPcSettings(m_kstl->folder());
        QVERIFY(m_database->connectAll(settings, false).connected);
        m_panel = std::make_unique<GoodsLinesPanel>(m_settings);
        // The lambda looks at m_database on each call and hands out a reference, not ownership.
        m_panel->hooks().database = [this]() -> KestrelDatabase & { return *m_database; };
        m_panel->resize(1000, 500);
        m_panel->show();
        // Makes the single entry line; the click below makes it the active one, which a search
        // fills.
        m_panel->GoodsLineSet(nullptr, false);
        QCOMPARE(m_panel->goodsFrameList().size(), 1);
        entry()->goodsPanelClick();
    }

    // The last frame is the line being entered. Ask again after confirming a line instead of
    // keeping the pointer.
    TKstlGoodsFrame *entry() const { return m_panel->goodsFrameList().last(); }

    // Inserts an article with usable defaults. The given values add or override single columns, as
    // insert() replaces the value of an existing key: PRICE2 with 3000 takes the place of 1200.
    bool addGoods(const QVariantMap &values)
    {
        QVariantMap row { { QStringLiteral("SER"), 1 }, { QStringLiteral("JAN_CODE"), "4901234567894" },
            { QStringLiteral("GOODS_CODE"), "A-1" }, { QStringLiteral("GOODS_NAME"), "緑茶" },
            { QStringLiteral("PRICE2"), 1200 }, { QStringLiteral("TAX_1"), "1" },
            { QStringLiteral("GOODS_UNIT_NAME"), "本" }, { QStringLiteral("TAXFREE_GOODS_TYPE"), "2" },
            { QStringLiteral("TAXFREE_LQINDIVIDUAL"), "0" } };
        for (auto it = values.begin(); it != values.end(); ++it)
            row.insert(it.key(), it.value());
        return m_goods->insert(QStringLiteral("GOODS_TABLE"), row);
    }

private slots:
    void init()
    {
        m_settings = KestrelSettings::createTempInstance();
        // The beep count is shared across tests, so it must start from 0 in each.
        ResetWarningBeepCount();
        m_messages = std::make_unique<ScriptedMessageAnswers>();
    }

    void cleanup()
    {
        m_panel.reset();
        m_database.reset();
        m_goods.reset();
        m_kstl.reset();
        // Sees only what went to m_messages. A test that expects a message sets up its own
        // ScriptedMessageAnswers, which takes over while it is in scope.
        QVERIFY2(m_messages->texts().isEmpty(), qPrintable(m_messages->texts().join(u'|')));
        m_messages.reset();
    }

    void foundFillsTheActiveLine()
    {
        connect();
        QVERIFY(addGoods({}));
        // Set before the search, which must keep it and multiply by it: 3 × 1,200 = 3,600.
        entry()->numberNEdit->setAsInteger(3);
        QVERIFY(m_panel->JanCodeSearch(QStringLiteral(" 4901234567894 ")));
        TKstlGoodsFrame *line = entry();
        QCOMPARE(line->janCodeEdit->text(), QStringLiteral("4901234567894"));
        QCOMPARE(line->goodsNameEdit->text(), QStringLiteral("A-1 緑茶"));
        QVERIFY(line->goodsType2RB->isChecked());
        QVERIFY(line->reduced2RB->isChecked());
        QCOMPARE(line->unitComboBox->currentText(), QStringLiteral("本"));
        QCOMPARE(line->UnitNEdit->AsInt64(), 1200);
        QCOMPARE(line->priceNEdit->AsInt64(), 3600);
        QCOMPARE(line->NLabel->text(), QStringLiteral("Input"));
        // Filling the line from the database does not count as an edit.
        QVERIFY(!line->Edited());
        QCOMPARE(WarningBeepCount(), 0);
        // Passes without testing the focus when the application has no focused window.
        QTRY_VERIFY(line->numberNEdit->hasFocus() || !QApplication::focusWindow());
        QVERIFY(m_panel->goodsLines().isEmpty()); // the entry line is not among the lines
    }

    void rowVariants_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::newRow("8 digits") << QVariantMap { { "JAN_CODE", "49012345" } } << "49012345"
                                  << "A-1 緑茶"
                                  << "本";
        // A null QString variant is stored as NULL, and the line then shows the default unit 個.
        QTest::newRow("NULL unit") << QVariantMap { { "GOODS_UNIT_NAME",
            QVariant(QMetaType(QMetaType::QString)) } }
                                   << "4901234567894"
                                   << "A-1 緑茶"
                                   << "個";
        QTest::newRow("no article number") << QVariantMap { { "GOODS_CODE", "" } } << "4901234567894"
                                           << "緑茶"
                                           << "本";
        // 30 letters, one space and the first 19 of the name's 40 characters make 50.
        QTest::newRow("long code and name cut to 50")
            << QVariantMap { { "GOODS_CODE", QString(30, QLatin1Char('C')) },
                   { "GOODS_NAME", QString(40, QChar(0x8336)) } }
            << "4901234567894"
            << QString(30, QLatin1Char('C')) + QLatin1Char(' ') + QString(19, QChar(0x8336)) << "本";
        // Half-width kana are widened and a separate voicing mark is joined to its letter: ｸﾞ, two
        // characters, becomes グ.
        QTest::newRow("half-width kana") << QVariantMap { { "GOODS_NAME", "ｸﾞﾘｰﾝﾃｨｰ" } } << "4901234567894"
                                         << "A-1 グリーンティー"
                                         << "本";
    }
    void rowVariants()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        connect();
        QVERIFY2(addGoods(row), qPrintable(m_goods->error()));
        QVERIFY(m_panel->JanCodeSearch(code));
        QCOMPARE(entry()->goodsNameEdit->text(), name);
        QCOMPARE(entry()->unitComboBox->currentText(), unit);
        QCOMPARE(entry()->janCodeEdit->text(), code);
    }

    void tableWithoutUnitColumn()
    {
        QString script = TestDatabase::scriptText(QStringLiteral("qn_goods.sql"));
        // Takes the line that defines the column out of the script, together with the line break
        // before it.
        script.replace(QRegularExpression(QStringLiteral("\\n\\s*GOODS_UNIT_NAME[^\\n]*")), QString());
        connect(script);
        // addGoods() cannot be used here, because its row names GOODS_UNIT_NAME.
        QVERIFY(m_goods->exec(QStringLiteral("INSERT INTO GOODS_TABLE (SER, JAN_CODE, GOODS_NAME, PRICE2) "
                                             "VALUES (2, '4900000000005', 'X', 10)")));
        QVERIFY(m_panel->JanCodeSearch(QStringLiteral("4900000000005")));
        QCOMPARE(entry()->unitComboBox->currentText(), QStringLiteral("個"));
    }

    void unknownCodeKeepsCodeAndQuantity()
    {
        connect();
        TKstlGoodsFrame *line = entry();
        // Leftovers of an earlier article. Code and quantity have to survive a failed search;
        // name, unit price and the liquor mark have to go.
        line->janCodeEdit->setText(QStringLiteral("4900000000005"));
        line->goodsNameEdit->setText(QStringLiteral("前の品"));
        line->numberNEdit->setAsInteger(4);
        line->UnitNEdit->setAsInt64(500);
        line->lqCheckBox->setChecked(true);
        QVERIFY(!m_panel->JanCodeSearch(QStringLiteral("4900000000005")));
        QCOMPARE(line->janCodeEdit->text(), QStringLiteral("4900000000005"));
        QCOMPARE(line->numberNEdit->AsInteger(), 4);
        QCOMPARE(line->goodsNameEdit->text(), QString());
        QCOMPARE(line->UnitNEdit->AsInt64(), 0);
        QVERIFY(!line->lqCheckBox->isChecked());
        // A beep is the whole warning; a message as well would fail cleanup().
        QCOMPARE(WarningBeepCount(), 1);
    }

    void liquorRowComputesRateAndPrice()
    {
        // Set before connect(), which creates the panel from these settings.
        m_settings->set(SettingKey::LqShop, true);
        connect();
        // −1 in the rate and price columns asks for both to be computed.
        QVERIFY(addGoods({ { "TAXFREE_LQINDIVIDUAL", "1" }, { "TAXFREE_LQCODE", "013" },
            { "TAXFREE_LQALCOHOL", 40.5 }, { "TAXFREE_LQTAXRATE", -1 }, { "TAXFREE_LQCAPACITY", 700 },
            { "TAXFREE_LQPRICE", -1 }, { "PRICE2", 3000 } }));
        QVERIFY(m_panel->JanCodeSearch(QStringLiteral("4901234567894")));
        TKstlGoodsFrame *line = entry();
        QVERIFY(line->lqCheckBox->isChecked());
        QCOMPARE(line->lqCodeNameEdit->text(), QStringLiteral("ウイスキー"));
        // 40.5 is 3.5 degrees above 37, and the fraction is dropped, so three steps are added.
        QCOMPARE(line->lqTaxRateNEdit->AsInt64(), 370000 + 10000 * 3);
        // 400,000 yen/kl × 700 ml = 280 yen of liquor tax.
        QCOMPARE(line->UnitNEdit->AsInt64(), 3000 - 280);
        QCOMPARE(line->lqUnitLabel->text(), QStringLiteral("酒税抜"));
        QCOMPARE(line->lqNumberNEdit->AsInteger(), 1);
    }

    void liquorRowWithoutRate()
    {
        // 20 degrees falls in the second band, whose threshold 90 is above it: no rate, no 酒税抜.
        m_settings->set(SettingKey::LqShop, true);
        connect();
        ScriptedMessageAnswers answers;
        QVERIFY(addGoods({ { "TAXFREE_LQINDIVIDUAL", "1" }, { "TAXFREE_LQCODE", "013" },
            { "TAXFREE_LQALCOHOL", 20.0 }, { "TAXFREE_LQTAXRATE", -1 }, { "TAXFREE_LQCAPACITY", 700 },
            { "TAXFREE_LQPRICE", -1 }, { "PRICE2", 3000 } }));
        QVERIFY(m_panel->JanCodeSearch(QStringLiteral("4901234567894")));
        QCOMPARE(answers.texts(),
            QStringList { QStringLiteral(
                "酒税率算出不可：この品目分類とアルコール分の組み合わせでは算出できません。") });
        // With no rate there is no tax to take off, so the sale price stays and the label is
        // empty.
        QCOMPARE(entry()->UnitNEdit->AsInt64(), 3000);
        QCOMPARE(entry()->lqUnitLabel->text(), QString());
    }

    void liquorRowWithStoredPrice()
    {
        m_settings->set(SettingKey::LqShop, true);
        connect();
        // Rate and price are both stored, so they are taken as they are, and PRICE2, here the
        // default 1,200, is not used.
        QVERIFY(addGoods({ { "TAXFREE_LQINDIVIDUAL", "1" }, { "TAXFREE_LQCODE", "013" },
            { "TAXFREE_LQALCOHOL", 40.0 }, { "TAXFREE_LQTAXRATE", 400000 }, { "TAXFREE_LQCAPACITY", 700 },
            { "TAXFREE_LQPRICE", 2500 } }));
        QVERIFY(m_panel->JanCodeSearch(QStringLiteral("4901234567894")));
        QCOMPARE(entry()->UnitNEdit->AsInt64(), 2500);
        QCOMPARE(entry()->lqTaxRateNEdit->AsInt64(), 400000);
        QCOMPARE(entry()->lqUnitLabel->text(), QStringLiteral("酒税抜"));
    }

    // A shop without the liquor part sells a liquor row as an ordinary article at its sale price, so
    // the line can be confirmed; the clerk is told once a sale.
    void liquorRowWithoutLiquorPart_data()
    {
        QTest::addColumn<double>("alcohol");
        QTest::addColumn<int>("storedPrice"); // -1: to be computed
        QTest::newRow("rate that cannot be computed") << 20.0 << -1;
        QTest::newRow("rate computed") << 40.5 << -1;
        QTest::newRow("stored price") << 40.0 << 2500;
    }
    void liquorRowWithoutLiquorPart()
    {
        QFETCH(double, alcohol);
        QFETCH(int, storedPrice);
        // LqShop is not set in this test, so the line has no liquor part.
        connect();
        // Receives the notices in place of m_messages, so cleanup() still finds that list empty.
        ScriptedMessageAnswers answers;
        QVERIFY(addGoods({ { "TAXFREE_LQINDIVIDUAL", "1" }, { "TAXFREE_LQCODE", "013" },
            { "TAXFREE_LQALCOHOL", alcohol }, { "TAXFREE_LQTAXRATE", -1 }, { "TAXFREE_LQCAPACITY", 700 },
            { "TAXFREE_LQPRICE", storedPrice }, { "PRICE2", 3000 } }));
        // Two sales of two lines each show that the notice comes once a sale, not once a line: one
        // message after the first sale, two after the second.
        for (int sale = 0; sale < 2; ++sale) {
            for (int line = 0; line < 2; ++line) {
                QVERIFY(m_panel->JanCodeSearch(QStringLiteral("4901234567894")));
                QVERIFY(!entry()->liquorPartVisible());
                QVERIFY(!entry()->lqCheckBox->isChecked());
                QCOMPARE(entry()->UnitNEdit->AsInt64(), 3000);
                // Confirms the line, which must succeed although the article is stored as liquor.
                QVERIFY(entry()->Button1Click(nullptr));
                QVERIFY(!m_panel->goodsLines().last().liquor);
                // The next search needs an active line again, so the new entry line is clicked.
                entry()->goodsPanelClick();
            }
            QCOMPARE(answers.texts(), QStringList(sale + 1, GoodsLinesPanel::liquorPartNotAppliedText()));
            // The next sale.
            m_panel->ClearGoodsLines();
            // Clearing took the lines away, so the next sale needs an entry line of its own.
            m_panel->GoodsLineSet(nullptr, false);
            entry()->goodsPanelClick();
        }
        QCOMPARE(WarningBeepCount(), 0);
    }

    void noGoodsTable()
    {
        // The goods database still connects, so the missing GOODS_TABLE shows up only in the
        // search.
        connect(QStringLiteral("CREATE TABLE OTHER_TABLE (X INTEGER);"));
        ScriptedMessageAnswers answers;
        QVERIFY(!m_panel->JanCodeSearch(QStringLiteral("4901234567894")));
        QCOMPARE(answers.texts(), QStringList { GoodsLinesPanel::readFailureText() });
        // A failed read differs from an unknown code, which beeps but shows no message.
        QCOMPARE(answers.shown().first().kind, MsgKind::Warning);
        QCOMPARE(WarningBeepCount(), 1);
    }

    void withoutActiveLine()
    {
        connect();
        // With no line to fill, the search gives up quietly: it returns false without a beep, and
        // a message would fail cleanup().
        m_panel->SetActiveFrame(nullptr);
        QVERIFY(!m_panel->JanCodeSearch(QStringLiteral("4901234567894")));
        QCOMPARE(WarningBeepCount(), 0);
    }
};

KESTREL_TEST(TestGoodsLinesPanel)
#include "TestGoodsLinesPanel.moc"
