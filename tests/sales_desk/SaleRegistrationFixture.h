/*
 * Builds what the registration tests share: a sale that can be registered as it is, and a sample
 * database with the objects a registration works on. A test takes sampleSale, changes what it
 * wants to probe, passes it to the object from registration(), and reads the table counts back
 * through headers() and details(). Settings are filled once per test class, while database, store
 * and look-ups are made anew around each test function. One fixed time serves the sale, the store
 * and the registration, so results do not depend on the day of the run.
 */
#pragma once

#include "testsupport/CodeTableSamples.h"
#include "testsupport/FillableDisk.h"

#include "ShopSettingsSample.h"

#include "core/CodeLookups.h"
#include "core/KestrelSettings.h"
#include "core/PurchaseRecordStore.h"
#include "sales_desk/SaleRegistration.h"

#include <QObject>
#include <QTest>
#include <memory>

using Sale = SaleRegistration::Sale;
using RegistrationResult = SaleRegistration::Outcome::Result;

// Noon on 10 June 2024 lies between the sample's landing on 1 June and its departure on 20 June,
// and half an hour after its sell time of 11:30.
inline const QDateTime kSaleNow(QDate(2024, 6, 10), QTime(12, 0));

// Lines made here differ in number, name, type and price but share one JAN code. The line price is
// the unit price taken once.
inline GoodsLine goodsLine(
    int number, qint64 price, GoodsLine::GoodsType type = GoodsLine::GoodsType::General)
{
    GoodsLine line;
    line.number = number;
    line.state = GoodsLine::State::Set;
    line.edited = true;
    line.goodsName = QStringLiteral("商品%1").arg(number);
    line.janCode = QStringLiteral("4901234567894");
    line.goodsType = type;
    line.unitPrice = price;
    line.linePrice = price;
    return line;
}

// A sale that passes every check: `lines` general goods lines of `price` yen each.
inline Sale sampleSale(int lines = 1, qint64 price = 10000)
{
    Sale sale;
    sale.formMode = QStringLiteral("新規");
    sale.sendNo = QStringLiteral("New");
    VisitorEntry &e = sale.entry;
    e.name = QStringLiteral("JOHN SMITH");
    e.nation = QStringLiteral("USA");
    e.birthDate = QDate(1980, 5, 17);
    e.docType = QStringLiteral("1");
    e.passportNo = QStringLiteral("TR1234567");
    e.status = QStringLiteral("11");
    e.landDate = QDate(2024, 6, 1);
    e.portType = QStringLiteral("1");
    e.departDate = QDate(2024, 6, 20);
    e.port = QStringLiteral("NRT");
    e.vehicle = QStringLiteral("JL005");
    e.sellDate = kSaleNow.date();
    e.sellTime = QTime(11, 30);
    e.receiptNo = QStringLiteral("R-001");
    e.transOrNot = QStringLiteral("0");
    e.BirthChangeCheck = true;
    e.landDateChangeCheck = true;
    for (int i = 1; i <= lines; ++i)
        sale.lines << goodsLine(i, price);
    // Totals are worked out after the loop has added the lines, and the receipt sum is copied from
    // them so that the two agree.
    sale.totals = TaxFreeVerdict::totalsOf(sale.lines);
    e.receiptSum = sale.totals.sumTotal;
    return sale;
}

// Call this after changing sale.lines. The totals and the receipt sum are stored copies and do not
// follow the lines by themselves.
inline void retotal(Sale &sale)
{
    sale.totals = TaxFreeVerdict::totalsOf(sale.lines);
    sale.entry.receiptSum = sale.totals.sumTotal;
}

// A sample purchase-record file for each test function, with the store and look-ups a registration
// on the main PC uses.
class SaleRegistrationFixture : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<FillableDisk> m_disk; // outlives the file it holds
    std::unique_ptr<LocalSampleDatabase> m_db;
    std::unique_ptr<PurchaseRecordStore> m_store;
    std::unique_ptr<CodeLookups> m_lookups;
    // Filled once in initTestCase and not reset by init, so a change made in one test function
    // carries over to the next.
    KestrelSettingsValues m_settings;

    // Usable only between openSample and closeSample, since it dereferences the store and the
    // look-ups. The mode given here does not reach the store, which was made for the main PC.
    SaleRegistration registration(DbMode mode = DbMode::MainPc)
    {
        return SaleRegistration(*m_store, *m_lookups, m_settings, mode, [] { return kSaleNow; });
    }
    qint64 count(const QString &select) { return m_db->file().value(select).toLongLong(); }
    qint64 headers() { return count(QStringLiteral("select count(*) from HEADER_TABLE")); }
    qint64 details() { return count(QStringLiteral("select count(*) from DETAILS_TABLE")); }

    // The database comes first because the store and the look-ups refer to its connection by name.
    // If it does not open, QVERIFY2 returns at once and both pointers stay null. m_disk is not set
    // here.
    void openSample()
    {
        m_db = std::make_unique<LocalSampleDatabase>();
        QVERIFY2(m_db->isOpen(), qPrintable(m_db->error()));
        m_store = std::make_unique<PurchaseRecordStore>(
            QStringLiteral("kstlIBDb1"), DbMode::MainPc, [] { return kSaleNow; });
        m_lookups = std::make_unique<CodeLookups>(QSqlDatabase::database(QStringLiteral("kstlIBDb1")));
    }
    void closeSample()
    {
        // The reverse of the order of creation: the users of the connection go first, then the
        // database, then the disk that holds its file.
        m_lookups.reset();
        m_store.reset();
        m_db.reset();
        m_disk.reset();
    }

private slots:
    void initTestCase()
    {
        // The sample values have to be set before values() is read, because m_settings keeps its
        // own copy.
        KestrelSettings *settings = KestrelSettings::createTempInstance();
        SetSampleShopSettings(*settings);
        m_settings = settings->values();
    }
    void init() { openSample(); }
    void cleanup() { closeSample(); }
};
