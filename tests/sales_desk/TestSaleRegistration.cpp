/*
 * Feeds sales to SaleRegistration::registerSale and checks both the returned outcome and the rows
 * that end up in HEADER_TABLE and the detail rows. Most tests start from the fixture's sample
 * sale, edit it (often through a Change function held in a data row), queue replies for the
 * questions the registration asks, register, then count headers and details. The counts are
 * absolute, so each data row needs empty tables at its start. Replies are used up in the order
 * they were queued, so a test must queue them in the order the registration asks.
 */
#include "testsupport/TestRegistry.h"

#include "SaleRegistrationFixture.h"

#include "core/CodeLookups.h"
#include "core/KestrelSettings.h"
#include "core/PurchaseRecordStore.h"
#include "core/ShopSettingColumns.h"
#include "sales_desk/SaleRegistration.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/SqlHelpers.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <functional>
#include <limits>
#include <thread>

using Change = std::function<void(Sale &)>;
// Qt Test keeps column values in a QVariant, so a type used in addColumn and QFETCH has to be
// declared as a metatype first. The declarations must stay at namespace scope and ahead of the
// class that uses them.
Q_DECLARE_METATYPE(RegistrationResult)
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(SettingKey)

class TestSaleRegistration : public SaleRegistrationFixture {
    Q_OBJECT

private slots:
    // A part holds at most 50 lines. The rows sit on both sides of that limit and also need a
    // third part: 101 lines become 50, 50 and 1.
    void split_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<int>>("partLines");
        QTest::newRow("1") << 1 << QList<int> { 1 };
        QTest::newRow("50") << 50 << QList<int> { 50 };
        QTest::newRow("51") << 51 << QList<int> { 50, 1 };
        QTest::newRow("101") << 101 << QList<int> { 50, 50, 1 };
    }
    // No reply is queued here, so the rows with more than one part rely on the default reply of
    // ScriptedMessageAnswers letting the split go ahead.
    void split()
    {
        QFETCH(int, lines);
        QFETCH(QList<int>, partLines);
        ScriptedMessageAnswers answers;
        const auto outcome = registration().registerSale(sampleSale(lines));
        QVERIFY2(outcome.stored(), qPrintable(outcome.message));
        // The split warning is shown once per sale, not once per part: 101 lines make three parts
        // but still one warning, and 50 lines make none.
        QCOMPARE(answers.texts().count(SaleRegistration::splitText()), partLines.size() > 1 ? 1 : 0);
        QCOMPARE(outcome.masterSers.size(), partLines.size());
        QCOMPARE(headers(), partLines.size());
        for (int k = 0; k < partLines.size(); ++k) {
            const auto record = m_store->read(outcome.masterSers[k]);
            QVERIFY(record);
            QCOMPARE(record->details.size(), partLines[k]);
            // SERIAL starts again at 1 in each part, so it is a position within the record and not
            // within the whole sale.
            for (int i = 0; i < partLines[k]; ++i)
                QCOMPARE(record->details[i].value(QStringLiteral("SERIAL")).toInt(), i + 1);
            // The goods name carries the position in the whole sale, which shows that no line was
            // lost or repeated at a cut. For 101 lines the last names of the parts are 50, 100 and
            // 101 (k = 2: 2 * 50 + 1).
            QCOMPARE(record->details.last().value(QStringLiteral("GOODS_NAME")).toString(),
                QStringLiteral("商品%1").arg(k * 50 + partLines[k]));
            // Each header carries the total of its own part. With lines of 10,000 yen, 51 lines
            // give headers of 500,000 and 10,000, not two of 510,000.
            QCOMPARE(record->header.value(QStringLiteral("GENERALTOTAL")).toLongLong(), partLines[k] * 10000);
            QCOMPARE(record->header.value(QStringLiteral("HTTP_STATUS")).toString(), QStringLiteral("---"));
            QCOMPARE(record->header.value(QStringLiteral("SENDNO")).toString(), outcome.sendNos[k]);
            if (k > 0) {
                QCOMPARE(outcome.masterSers[k], outcome.masterSers[k - 1] + 1);
                // Only the last three digits of the send number are compared, and they wrap, so
                // 999 followed by 000 counts as consecutive.
                QCOMPARE(outcome.sendNos[k].right(3).toInt(),
                    (outcome.sendNos[k - 1].right(3).toInt() + 1) % 1000);
            }
        }
        // The sale handed back can hold just one key and one send number, and after a split these
        // are the ones of the last part.
        QCOMPARE(outcome.sale.masterSer, QString::number(outcome.masterSers.last()));
        QCOMPARE(outcome.sale.sendNo, outcome.sendNos.last());
    }

    // Each row spoils one thing in an otherwise acceptable sale. An empty page or focus means the
    // message points to no page or no field. Rows that replace the lines also bring the totals up
    // to date, so that the check under test is the one that answers and not the receipt
    // comparison.
    void refusals_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<RegistrationResult>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("focus");
        const QString passport = QStringLiteral("パスポート情報");
        const QString visa = QStringLiteral("査証情報");
        const QString pack = QStringLiteral("梱包・登録");
        const QString goods = QStringLiteral("商品情報");
        QTest::newRow("viewing") << Change([](Sale &s) { s.formMode = QStringLiteral("確認"); })
                                 << RegistrationResult::Refused
                                 << QStringLiteral("送信済みデータのため、データ訂正は行えません。")
                                 << QString() << QString();
        QTest::newRow("receipt mismatch")
            << Change([](Sale &s) { s.entry.receiptSum = 1; }) << RegistrationResult::Refused
            << QStringLiteral("\"レシート合計\"と\"総合計\"が一致しません。確認してください。") << QString()
            << QStringLiteral("ReceiptSumNEdit");
        QTest::newRow("birth unpicked")
            << Change([](Sale &s) { s.entry.BirthChangeCheck = false; }) << RegistrationResult::Refused
            << QStringLiteral("誕生日を選択していません。") << passport << QStringLiteral("birthDTP");
        QTest::newRow("landing unpicked")
            << Change([](Sale &s) { s.entry.landDateChangeCheck = false; }) << RegistrationResult::Refused
            << QStringLiteral("上陸年月日を選択していません。") << visa << QStringLiteral("landDateDTP");
        // Enabling the certificate is enough to cause the refusal, so the sample sale has to
        // arrive with its certificate date not picked. The word in label34, without its colon, is
        // the one the message uses for the date.
        QTest::newRow("certificate date unpicked") << Change([](Sale &s) {
            s.shoumeiEnabled = true;
            s.label34 = QStringLiteral("発給年月日：");
        }) << RegistrationResult::Refused << QStringLiteral("発給年月日を選択していません。")
                                                   << visa << QStringLiteral("ShoumeiDTP");
        QTest::newRow("no lines") << Change([](Sale &s) {
            s.lines.clear();
            retotal(s);
        }) << RegistrationResult::Refused
                                  << SaleRegistration::noLinesText() << goods << QString();
        // One yen under the 5,000 yen minimum.
        QTest::newRow("4999 yen") << Change([](Sale &s) {
            s.lines = { goodsLine(1, 4999) };
            retotal(s);
        }) << RegistrationResult::Failed
                                  << QStringLiteral("購入金額が5,000円未満のため、免税販売に該当しません。")
                                  << QString() << QString();
        // One yen over the limit for consumables; passes_data holds the other side, 500,000.
        QTest::newRow("consumables 500001")
            << Change([](Sale &s) {
                   s.lines = { goodsLine(1, 500001, GoodsLine::GoodsType::Consumables) };
                   retotal(s);
               })
            << RegistrationResult::Failed
            << QStringLiteral("消耗品購入金額が500,001円以上のため、免税販売に該当しません。") << QString()
            << QString();
        // The lower-case letters are what is refused: a name may hold only half-width capitals and
        // spaces.
        QTest::newRow("John")
            << Change([](Sale &s) { s.entry.name = QStringLiteral("John"); }) << RegistrationResult::Failed
            << QStringLiteral(
                   "「氏名」に使用できない文字が含まれています。\r\n使用可能文字；半角英大字　半角スペース")
            << passport << QStringLiteral("nameLEdit");
        QTest::newRow("passport 123456")
            << Change([](Sale &s) { s.entry.passportNo = QStringLiteral("123456"); })
            << RegistrationResult::Failed
            << QStringLiteral("「旅券番号」の桁数が正しくありません。\r\n7桁未満の場合は、先頭に0を入力し7桁"
                              "にしてください。")
            << passport << QStringLiteral("passportNoLEdit");
        // With the passport number gone there is no document number left. A permit number can
        // stand in for it, as the "document 3" row in passes_data shows.
        QTest::newRow("no document number")
            << Change([](Sale &s) { s.entry.passportNo.clear(); }) << RegistrationResult::Failed
            << QStringLiteral("「旅券番号」「許可書番号」が空白です。どちらかは必須です\r\n"
                              "「旅券等種類」の選択項目にあわせて入力してください。")
            << passport << QStringLiteral("passportNoLEdit");
        QTest::newRow("status 99 without note")
            << Change([](Sale &s) { s.entry.status = QStringLiteral("99"); }) << RegistrationResult::Failed
            << QStringLiteral("「在留資格コード」に「99その他」を設定した場合は、\r\n備考欄に在留資格等の記載"
                              "が必要です。")
            << pack << QStringLiteral("noteLEdit");
        // The message joins the code and its name ("21" and "芸術"), so the row has to set both.
        QTest::newRow("old status") << Change([](Sale &s) {
            s.entry.status = QStringLiteral("21");
            s.entry.statusName = QStringLiteral("芸術");
        }) << RegistrationResult::Failed
                                    << QStringLiteral(
                                           "在留資格コード\r\n21芸術\r\nはR5/4/1以降利用できなくなりました。")
                                    << QString() << QString();
        QTest::newRow("unknown status")
            << Change([](Sale &s) { s.entry.status = QStringLiteral("X1"); }) << RegistrationResult::Failed
            << QStringLiteral("「在留資格コード」が正しくありません。") << visa
            << QStringLiteral("statusLEdit");
        // The line at index 54 is the 55th of the sale but the 5th of the second part. The message
        // must give 55, the number the user sees, and the first part must not be stored before the
        // fault in the second is found.
        QTest::newRow("change line in another part") << Change([](Sale &s) {
            s.lines = {};
            for (int i = 1; i <= 60; ++i)
                s.lines << goodsLine(i, 1000);
            s.lines[54].state = GoodsLine::State::Change;
            // Totals and receipt sum are taken from the same lines once the state is set, so they
            // agree and the sale gets as far as the check of the line itself.
            s.totals = TaxFreeVerdict::totalsOf(s.lines);
            s.entry.receiptSum = s.totals.sumTotal;
        }) << RegistrationResult::Failed << QStringLiteral("55行目　変更中です。確定してください。")
                                                     << goods << QStringLiteral("NLabel");
        // The code matters only once the line is marked as liquor, hence both assignments. Code
        // "001" is accepted in noteWithConfirmationCutTo80.
        QTest::newRow("unknown liquor code") << Change([](Sale &s) {
            s.lines[0].liquor = true;
            s.lines[0].lqCode = QStringLiteral("999");
        }) << RegistrationResult::Failed << QStringLiteral("1行目　（酒税）品目分類がただしくありません。")
                                             << goods << QStringLiteral("lqCodeEdit");
        QTest::newRow("bad JAN")
            << Change([](Sale &s) { s.lines[0].janCode = QStringLiteral("49A1"); })
            << RegistrationResult::Failed
            << QStringLiteral("「JAN」に半角数字以外の文字が含まれています。\r\n使用可能文字：半角数字")
            << goods << QStringLiteral("janCodeEdit");
        QTest::newRow("bad JAN on line 110 of 120")
            << Change([](Sale &s) {
                   s = sampleSale(120, 1000);
                   s.lines[109].janCode = QStringLiteral("12X");
               })
            << RegistrationResult::Failed
            << QStringLiteral("「JAN」に半角数字以外の文字が含まれています。\r\n使用可能文字：半角数字")
            << goods << QStringLiteral("janCodeEdit");
        // Each line fits a 32-bit INTEGER, but their sum of 3,000,000,000 is above 2,147,483,647,
        // so the limit has to be tested on the total and not just line by line.
        QTest::newRow("total over INTEGER")
            << Change([](Sale &s) {
                   s.lines = { goodsLine(1, 1500000000), goodsLine(2, 1500000000) };
                   retotal(s);
               })
            << RegistrationResult::Failed
            << QStringLiteral("合計金額が登録できる上限（2,147,483,647円）を超えています。") << QString()
            << QString();
        QTest::newRow("line near 64-bit limit")
            << Change([](Sale &s) {
                   // Adding 6 or more to this amount overflows qint64. The registration has to
                   // reject it before such an addition could wrap to a negative number that looks
                   // as if it were under the limit.
                   const qint64 huge = std::numeric_limits<qint64>::max() - 5;
                   s.lines = { goodsLine(1, huge) };
                   retotal(s);
               })
            << RegistrationResult::Failed
            << QStringLiteral("合計金額が登録できる上限（2,147,483,647円）を超えています。") << QString()
            << QString();
        // Full-width letters and digits look like the permitted ones but are different characters,
        // so they are refused.
        QTest::newRow("receipt number")
            << Change([](Sale &s) { s.entry.receiptNo = QStringLiteral("Ｒ１"); })
            << RegistrationResult::Failed
            << QStringLiteral("「レシート伝票番号」に使用できない文字が含まれています。\r\n"
                              "使用可能文字：半角英字（大小）半角数字 "
                              "半角記号（!#$%&'()*+,-./:;<=>?@[\\]^_`{|}~） 半角スペース")
            << pack << QStringLiteral("receiptNoLEdit");
    }
    // Checks the two table counts as well as the outcome, since a refusal reported after a row was
    // written would still leave a partial sale behind.
    void refusals()
    {
        QFETCH(Change, change);
        QFETCH(RegistrationResult, result);
        QFETCH(QString, message);
        QFETCH(QString, page);
        QFETCH(QString, focus);
        // A fresh sample for each row, so one row's change can't reach the next.
        Sale sale = sampleSale();
        change(sale);
        ScriptedMessageAnswers answers;
        const auto outcome = registration().registerSale(sale);
        QCOMPARE(outcome.result, result);
        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.page, page);
        QCOMPARE(outcome.focus, focus);
        QCOMPARE(headers(), 0);
        QCOMPARE(details(), 0);
    }

    // A shop setting longer than its column can only come from the settings file: it is refused by
    // the field's name before the database sees it; one of exactly the column's length is stored.
    void shopSettingLength_data()
    {
        QTest::addColumn<SettingKey>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message"); // empty: stored
        const QString fix = QStringLiteral("設定の「販売場・事業所情報」で修正してください。");
        // The limit counts characters, not bytes: 70 of these characters take 210 bytes in UTF-8
        // and are still accepted in the next row.
        QTest::newRow("shop name of 71") << SettingKey::ShopName << QString(71, u'店')
                                         << QStringLiteral("「販売場名称」が70文字を超えています。") + fix;
        QTest::newRow("shop name of 70") << SettingKey::ShopName << QString(70, u'店') << QString();
        QTest::newRow("shop place of 71") << SettingKey::ShopPlace << QString(71, u'町')
                                          << QStringLiteral("「販売場所在地」が70文字を超えています。") + fix;
        QTest::newRow("business name of 51")
            << SettingKey::BizName << QString(51, u'社')
            << QStringLiteral("「事業者氏名名称」が50文字を超えています。") + fix;
        QTest::newRow("business place of 51")
            << SettingKey::BizPlace << QString(51, u'署')
            << QStringLiteral("「事業者納税地」が50文字を超えています。") + fix;
    }
    void shopSettingLength()
    {
        QFETCH(SettingKey, key);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // The fixture's settings are kept aside because this test replaces them for one
        // registration.
        const KestrelSettingsValues sample = m_settings;
        KestrelSettings *settings = KestrelSettings::createTempInstance();
        // The temporary settings are filled with the sample shop first, so the value under test is
        // the only one that differs.
        SetSampleShopSettings(*settings);
        settings->set(key, value);
        m_settings = settings->values();
        ScriptedMessageAnswers answers;
        const auto outcome = registration().registerSale(sampleSale());
        // Restored before the first comparison, because QCOMPARE returns from the method when it
        // fails and the overlong setting would then stay in place for later tests.
        m_settings = sample;
        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.result, message.isEmpty() ? RegistrationResult::Stored : RegistrationResult::Failed);
        QCOMPARE(headers(), message.isEmpty() ? 1 : 0);
        // Reads the column back to show that the full 70 characters were stored uncut. The query
        // needs no condition because the count above has just shown a single header.
        if (message.isEmpty())
            QCOMPARE(m_db->file()
                         .value(QStringLiteral("select ") + ShopSettingColumnOf(key).column
                             + QStringLiteral(" from HEADER_TABLE"))
                         .toString(),
                value);
    }

    // The lengths the settings window and the registration hold to are the columns' own.
    void shopSettingLengthsAreTheColumns()
    {
        for (const ShopSettingColumn &field : ShopSettingColumns()) {
            QSqlQuery query(QSqlDatabase::database(QStringLiteral("kstlIBDb1")));
            // Firebird keeps a column's type in RDB$FIELDS, reached through RDB$FIELD_SOURCE.
            // RDB$CHARACTER_LENGTH is the length in characters; RDB$FIELD_LENGTH would give bytes
            // and not match in a multi-byte character set.
            QVERIFY(query.prepare(
                QStringLiteral("select F.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS R join RDB$FIELDS F "
                               "on F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                               "where R.RDB$RELATION_NAME = 'HEADER_TABLE' and R.RDB$FIELD_NAME = ?")));
            query.addBindValue(field.column);
            // A column name that is missing from HEADER_TABLE gives an empty result and not an SQL
            // error, so next() is checked too, and the failure prints the name.
            QVERIFY2(query.exec() && query.next(), qPrintable(field.column));
            QCOMPARE(query.value(0).toInt(), field.length);
        }
    }

    // The accepted side of several limits in refusals_data: 500,000 of consumables against
    // 500,001, and status 99 with a note against the same status without one.
    void passes_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("consumables 500000") << Change([](Sale &s) {
            s.lines = { goodsLine(1, 500000, GoodsLine::GoodsType::Consumables) };
            retotal(s);
        });
        QTest::newRow("AB12345") << Change([](Sale &s) { s.entry.passportNo = QStringLiteral("AB12345"); });
        // The permit number may mix capitals and small letters, and it is enough without a
        // passport number for this document type.
        QTest::newRow("document 3 with permit Ab123") << Change([](Sale &s) {
            s.entry.docType = QStringLiteral("3");
            s.entry.passportNo.clear();
            s.entry.landingPermitNo = QStringLiteral("Ab123");
        });
        QTest::newRow("status 99 with note") << Change([](Sale &s) {
            s.entry.status = QStringLiteral("99");
            s.entry.note = QStringLiteral("留学");
        });
    }
    void passes()
    {
        QFETCH(Change, change);
        Sale sale = sampleSale();
        change(sale);
        ScriptedMessageAnswers answers;
        const auto outcome = registration().registerSale(sale);
        QVERIFY2(outcome.stored(), qPrintable(outcome.message));
        QCOMPARE(headers(), 1);
    }

    // The sale itself is acceptable, so the mode is the only ground for the refusal, and the text
    // must be the one the store defines.
    void browseModeWritesNothing()
    {
        ScriptedMessageAnswers answers;
        const auto outcome = registration(DbMode::HqBrowse).registerSale(sampleSale());
        QCOMPARE(outcome.result, RegistrationResult::Refused);
        QCOMPARE(outcome.message, PurchaseRecordStore::browseRefusalText());
        QCOMPARE(headers(), 0);
    }

    // 120 lines (three parts): a No in part 2 stores nothing; then a stored sale, once.
    void noInALaterPartStoresNothing_data()
    {
        QTest::addColumn<Change>("change");
        // How many questions are answered Yes before the No. With 0 the first question after the
        // split warning is the one refused.
        QTest::addColumn<int>("yesBeforeNo");
        // The landing question comes in every part: Yes in part 1, No in part 2.
        QTest::newRow("future landing, part 2")
            << Change([](Sale &s) { s.entry.landDate = kSaleNow.date().addDays(1); }) << 1;
        // "d" makes the registration ask whether DEU is meant; mixedYesStoresConsumables follows
        // the Yes branch.
        QTest::newRow("D question") << Change([](Sale &s) { s.entry.nation = QStringLiteral("d"); }) << 0;
        QTest::newRow("unknown nation")
            << Change([](Sale &s) { s.entry.nation = QStringLiteral("XXX"); }) << 0;
        // 119 general lines and one of consumables: a single line of the other type, in the last
        // part, is enough to raise the question.
        QTest::newRow("mixed sale") << Change([](Sale &s) {
            s.lines.last().goodsType = GoodsLine::GoodsType::Consumables;
            retotal(s);
        }) << 0;
        // 81 characters, one over the limit. The first Yes covers one part, so the question has to
        // come again for the No to be used.
        QTest::newRow("note over 80")
            << Change([](Sale &s) { s.entry.note = QString(81, QLatin1Char('A')); }) << 1;
    }
    void noInALaterPartStoresNothing()
    {
        QFETCH(Change, change);
        QFETCH(int, yesBeforeNo);
        Sale sale = sampleSale(120, 1000);
        change(sale);
        {
            // Lives in its own block so that these replies are gone before the second set is
            // created below.
            ScriptedMessageAnswers answers;
            answers.setNextAnswer(MsgButton::OK); // the split warning
            for (int i = 0; i < yesBeforeNo; ++i)
                answers.setNextAnswer(MsgButton::Yes);
            answers.setNextAnswer(MsgButton::No);
            const auto outcome = registration().registerSale(sale);
            QCOMPARE(outcome.result, RegistrationResult::Stopped);
            // Shows that the questions came exactly as often as planned: a question asked less
            // often would leave the No in the queue.
            QCOMPARE(answers.pendingAnswers(), 0);
            // A key left in the returned sale would point to a record that was never stored.
            QVERIFY(outcome.sale.masterSer.isEmpty());
            QCOMPARE(headers(), 0);
            QCOMPARE(details(), 0);
        }
        ScriptedMessageAnswers answers;
        answers.setNextAnswer(MsgButton::OK);
        // More replies than needed, since the number of questions differs from row to row; the
        // leftovers are not checked.
        for (int i = 0; i < 10; ++i)
            answers.setNextAnswer(MsgButton::Yes);
        const auto outcome = registration().registerSale(sale);
        QVERIFY2(outcome.stored(), qPrintable(outcome.message));
        // Exactly one sale of three parts and 120 lines, so the stopped attempt left nothing
        // behind and the retry stored nothing twice.
        QCOMPARE(headers(), 3);
        QCOMPARE(details(), 120);
    }

    void sameVisitorOnTheDay_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("answersYes");
        // Builds a Change that puts in an optional general line and then one of consumables,
        // numbered 2 if the general line is there and 1 if not. The amounts are captured by value
        // because the function runs long after this call has returned.
        const auto consumables = [](qint64 general, qint64 consum) {
            return Change([=](Sale &s) {
                s.lines = {};
                if (general)
                    s.lines << goodsLine(1, general);
                s.lines << goodsLine(int(s.lines.size()) + 1, consum, GoodsLine::GoodsType::Consumables);
                retotal(s);
            });
        };
        // The visitor already has 300,000 stored, so 200,000 more gives 500,000 and is accepted,
        // while 200,001 gives 500,001 and is refused.
        QTest::newRow("200,000") << consumables(0, 200000) << true << 0;
        QTest::newRow("200,001") << consumables(0, 200001) << false << 0;
        // Yes to the mixed question turns the general 4,000 into consumables, so the day's sum is
        // 300,000 + 4,000 + 196,001 = 500,001. Summing before that change would give 496,001 and
        // let the sale through.
        QTest::newRow("4,000 + 196,001 after the mixed Yes") << consumables(4000, 196001) << false << 1;
        QTest::newRow("4,000 + 196,000 after the mixed Yes") << consumables(4000, 196000) << true << 1;
        QTest::newRow("another passport") << Change([=](Sale &s) {
            consumables(0, 300000)(s);
            s.entry.passportNo = QStringLiteral("XY9999999");
        }) << true << 0;
        // Neither permit visitor has a passport number. Matching on the empty passport would add
        // P0's 300,000 to this sale and refuse it at 600,000, so the permit number has to tell
        // them apart.
        QTest::newRow("permit-only visitor") << Change([=](Sale &s) {
            consumables(0, 300000)(s);
            s.entry.docType = QStringLiteral("3");
            s.entry.passportNo.clear();
            s.entry.landingPermitNo = QStringLiteral("P1");
        }) << true << 0;
    }
    void sameVisitorOnTheDay()
    {
        QFETCH(Change, change);
        QFETCH(bool, stored);
        QFETCH(int, answersYes);
        ScriptedMessageAnswers answers;
        // 300,000 of consumables already stored for the passport, and as much for a permit-only
        // visitor "P0" of the same nation.
        Sale first = sampleSale();
        first.lines = { goodsLine(1, 300000, GoodsLine::GoodsType::Consumables) };
        retotal(first);
        QVERIFY(registration().registerSale(first).stored());
        Sale permit = first;
        permit.entry.docType = QStringLiteral("3");
        permit.entry.passportNo.clear();
        permit.entry.landingPermitNo = QStringLiteral("P0");
        // This already depends on permit and passport visitors being summed separately, as 300,000
        // is stored for the passport by now.
        QVERIFY(registration().registerSale(permit).stored());

        Sale sale = sampleSale();
        change(sale);
        for (int i = 0; i < answersYes; ++i)
            answers.setNextAnswer(MsgButton::Yes);
        const auto outcome = registration().registerSale(sale);
        QCOMPARE(outcome.stored(), stored);
        if (!stored)
            QCOMPARE(outcome.message,
                QStringLiteral("同一者＆同一の輸出物品販売場における消耗品購入金額が\r\n"
                               "500,001円以上となるため免税販売に該当しません。"));
        // The two sales stored beforehand, plus the one under test if it was accepted.
        QCOMPARE(headers(), stored ? 3 : 2);
    }

    void mixedYesStoresConsumables()
    {
        Sale sale = sampleSale();
        // Neither type reaches 5,000 yen alone, but as consumables together they come to 6,000.
        sale.lines = { goodsLine(1, 4000), goodsLine(2, 2000, GoodsLine::GoodsType::Consumables) };
        retotal(sale);
        sale.entry.nation = QStringLiteral("d");
        ScriptedMessageAnswers answers;
        answers.setNextAnswer(MsgButton::Yes); // mixed
        answers.setNextAnswer(MsgButton::Yes); // DEU
        const auto outcome = registration().registerSale(sale);
        QVERIFY2(outcome.stored(), qPrintable(outcome.message));
        QCOMPARE(answers.texts().first(), SaleRegistration::mixedSaleText());
        const auto record = m_store->read(outcome.masterSers.first());
        // The Yes moves the whole amount: nothing stays under general, and 4,000 + 2,000 appears
        // under consumables, with every detail row retyped to match.
        QCOMPARE(record->header.value(QStringLiteral("GENERALTOTAL")).toLongLong(), 0);
        QCOMPARE(record->header.value(QStringLiteral("CONSUMTOTAL")).toLongLong(), 6000);
        QCOMPARE(record->header.value(QStringLiteral("NATION")).toString(), QStringLiteral("DEU"));
        for (const QVariantMap &d : record->details)
            QCOMPARE(d.value(QStringLiteral("GOODSTYPE")).toString(), QStringLiteral("2"));
        // The returned sale carries the changes the answers brought about, so the caller sees what
        // was stored and not what was passed in.
        QCOMPARE(outcome.sale.entry.nation, QStringLiteral("DEU"));
        QCOMPARE(outcome.sale.lines.first().goodsType, GoodsLine::GoodsType::Consumables);
    }

    // Note and confirmation text are joined by a space: 70 + 1 + 20 = 91 characters. After the Yes
    // the text is cut to 80, which keeps the whole note, the space and 9 of the 20 characters.
    void noteWithConfirmationCutTo80()
    {
        Sale sale = sampleSale();
        sale.entry.note = QString(70, QLatin1Char('N'));
        sale.confirmationText = QString(20, QLatin1Char('C'));
        sale.lines[0].liquor = true;
        sale.lines[0].lqCode = QStringLiteral("001");
        sale.lines[0].lqAlcoholTenths = 129;
        ScriptedMessageAnswers answers;
        answers.setNextAnswer(MsgButton::Yes);
        const auto outcome = registration().registerSale(sale);
        QVERIFY2(outcome.stored(), qPrintable(outcome.message));
        QVERIFY(
            answers.texts().first().startsWith(QStringLiteral("「備考」文字数制限80文字を超えています。")));
        const auto record = m_store->read(outcome.masterSers.first());
        QCOMPARE(record->header.value(QStringLiteral("NOTE")).toString(),
            QString(70, QLatin1Char('N')) + QLatin1Char(' ') + QString(9, QLatin1Char('C')));
        // 129 tenths is 12.9 percent and is stored as 12: the fraction is dropped, not rounded.
        QCOMPARE(record->details.first().value(QStringLiteral("LQALCOHOL")).toInt(), 12);
    }

    // One yen over a million brings up a notice but does not stop the sale. Comparing the whole
    // list also shows that nothing else was asked.
    void generalOverAMillionNotice()
    {
        Sale sale = sampleSale(1, 1000001);
        ScriptedMessageAnswers answers;
        QVERIFY(registration().registerSale(sale).stored());
        QCOMPARE(answers.texts(), QStringList { SaleRegistration::generalOverMillionText() });
    }

    // A recalled "470" record is rewritten in place; a "201" one is refused and kept.
    void rewrite_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("stored");
        QTest::newRow("470") << QStringLiteral("470") << true;
        QTest::newRow("201") << QStringLiteral("201") << false;
    }
    void rewrite()
    {
        QFETCH(QString, status);
        QFETCH(bool, stored);
        ScriptedMessageAnswers answers;
        const auto first = registration().registerSale(sampleSale(2));
        QVERIFY(first.stored());
        const qint64 key = first.masterSers.first();
        // Plays the part of the sender by writing a result straight into the table. There is no
        // where clause, as only one record exists at this point.
        QVERIFY(m_db->file().exec(
            QStringLiteral("update HEADER_TABLE set HTTP_STATUS = '%1', RECENT_RESULT = 'R1', "
                           "HTTP_TIMESTAMP = '2024-06-10 11:00:00'")
                .arg(status)));

        Sale sale = sampleSale(3, 2000);
        // The form mode together with the key is what makes this a rewrite of the stored record
        // instead of a new sale.
        sale.formMode = QStringLiteral("修正");
        sale.masterSer = QString::number(key);
        sale.sendNo = first.sendNos.first();
        const auto outcome = registration().registerSale(sale);
        QCOMPARE(outcome.stored(), stored);
        QCOMPARE(headers(), 1);
        const auto record = m_store->read(key);
        // The old detail rows are replaced, not added to: 3 after a rewrite and not 5, and still
        // the original 2 after a refusal.
        QCOMPARE(record->details.size(), stored ? 3 : 2);
        QCOMPARE(record->header.value(QStringLiteral("SENDNO")).toString(), first.sendNos.first());
        // A rewritten record leaves "470" for "R--", which also sets it apart from the "---" of a
        // new one. Its send number and last result stay as they were.
        QCOMPARE(record->header.value(QStringLiteral("HTTP_STATUS")).toString(),
            stored ? QStringLiteral("R--") : status);
        QCOMPARE(
            record->header.value(QStringLiteral("RECENT_RESULT")).toString().trimmed(), QStringLiteral("R1"));
        if (stored) {
            QCOMPARE(record->header.value(QStringLiteral("COPY")).toString(), QStringLiteral("0"));
            QCOMPARE(outcome.sale.masterSer, QString::number(key));
        } else {
            QCOMPARE(outcome.result, RegistrationResult::Stopped);
            QVERIFY(outcome.message.startsWith(
                QStringLiteral("送信済みデータのためデータ訂正が行えませんでした。")));
        }
    }

    // Accepted by the sender's connection while a question was open: the rewrite is refused and the
    // stored rows stay.
    void acceptedMeanwhileRefusesTheRewrite()
    {
        qint64 key = 0;
        {
            ScriptedMessageAnswers answers;
            const auto first = registration().registerSale(sampleSale(2));
            QVERIFY(first.stored());
            key = first.masterSers.first();
        }
        // The record starts out as one that may be rewritten, so the registration gets past its
        // first look at the status.
        QVERIFY(m_db->file().exec(QStringLiteral("update HEADER_TABLE set HTTP_STATUS = '470'")));
        Sale sale = sampleSale(3, 2000);
        sale.formMode = QStringLiteral("修正");
        sale.masterSer = QString::number(key);
        sale.sendNo = QStringLiteral("20240610120000001");
        // A landing date in the future raises a question, and that question is the moment at which
        // the status is changed.
        sale.entry.landDate = kSaleNow.date().addDays(1);
        // Stands in for the user: while the question is open it marks the record as accepted, then
        // says Yes. The status therefore has to be checked again at the time of writing.
        const MessageAnswerer previous = SetMessageAnswerer([this](const AppMessage &) {
            m_db->file().exec(QStringLiteral("update HEADER_TABLE set HTTP_STATUS = '201'"));
            return MsgButton::Yes;
        });
        const auto outcome = registration().registerSale(sale);
        // Put back before the comparisons, since a failing one leaves the method and the lambda,
        // which captures this, would stay installed.
        SetMessageAnswerer(previous);
        // Failed here, but Stopped for the "201" row of rewrite(), although the message begins the
        // same: there the status was already set when the registration began.
        QCOMPARE(outcome.result, RegistrationResult::Failed);
        QVERIFY(
            outcome.message.startsWith(QStringLiteral("送信済みデータのためデータ訂正が行えませんでした。")));
        QCOMPARE(m_store->read(key)->details.size(), 2);
        // Confirms that the update inside the answerer took effect, as its return value is not
        // looked at there.
        QCOMPARE(count(QStringLiteral("select count(*) from HEADER_TABLE where HTTP_STATUS = '201'")), 1);
    }

    // A modification rewrites one record and so can't be split, which makes 50 lines its ceiling.
    // No record with key 1 has been stored in this test, yet the answer is about the number of
    // lines.
    void modificationOfMoreThan50LinesRefused()
    {
        Sale sale = sampleSale(51, 1000);
        sale.formMode = QStringLiteral("修正");
        sale.masterSer = QStringLiteral("1");
        ScriptedMessageAnswers answers;
        const auto outcome = registration().registerSale(sale);
        QCOMPARE(outcome.result, RegistrationResult::Refused);
        QCOMPARE(outcome.message, SaleRegistration::tooManyModifiedLinesText());
    }
};

// The moc file has to be included after this because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would be missing when linking.
KESTREL_TEST(TestSaleRegistration)
#include "TestSaleRegistration.moc"
