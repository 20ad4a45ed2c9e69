#pragma once

#include "core/CodeLookups.h"
#include "core/PurchaseRecord.h"
#include "sales_desk/SaleRegistration.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariantMap>
#include <optional>

// The tabs of the main window that a check sends the clerk to.
namespace SalePages {
inline const QString passport = QStringLiteral("パスポート情報");
inline const QString visa = QStringLiteral("査証情報");
inline const QString pack = QStringLiteral("梱包・登録");
inline const QString goods = QStringLiteral("商品情報");
} // namespace SalePages

// The end of every question of the registration.
inline const QString kSaleYesNo = QStringLiteral("\r\nはい(Yes)＝登録継続　いいえ(No)＝登録中止");

// A check of a part that failed: its text and where the clerk is sent.
struct SaleRefusal {
    QString message;
    QString page;
    QString focus;
    int line = 0;
};

// A No to a question, or a record accepted meanwhile (with its text).
struct SaleStop {
    QString message;
};

// The names of the codes one sale uses, each read from its code table once per sale: the tables do
// not change while a sale is registered, and every part asks again.
class SaleCodeNames {
public:
    explicit SaleCodeNames(const CodeLookups &lookups);
    QString country(const QString &code);
    QString status(const QString &code);
    QString port(const QString &code);
    QString lqCode(const QString &code);
    // Reads the names of all these codes by one statement (CodeLookups::namesOf).
    void readAll(const QList<CodeLookups::Request> &requests);

private:
    QHash<QString, QString> &namesOf(CodeLookups::Table table);
    QString memo(
        CodeLookups::Table table, const QString &code, QString (CodeLookups::*lookup)(const QString &) const);

    const CodeLookups &m_lookups;
    QHash<CodeLookups::Table, QHash<QString, QString>> m_names;
};

// What the checks read from the stored records, read once per sale before the first question (no
// part is stored before every part is checked, so every part would read the same).
struct SaleReadings {
    std::optional<QString> rewrittenStatus; // HTTP_STATUS of the record a rewrite replaces
    qint64 visitorConsumables = 0; // CONSUMTOTAL of the visitor's other records of the sale day
};

// The checks of one part of a sale, in the order the clerk meets their messages: the record still
// open to change, the amounts of a new sale, the visitor's day, then the header's columns one by
// one, the goods lines' states, the part's totals, the note and the detail rows. A failed check
// raises SaleRefusal, a No (or a record accepted meanwhile) SaleStop; the questions go through
// AppMessageDlg. The sale in `outcome` takes what the checks change (upper case, "DEU", converted
// goods types).
class SalePartChecks {
public:
    SalePartChecks(SaleRegistration::Outcome &outcome, const KestrelSettingsValues &settings,
        SaleCodeNames &names, const SaleReadings &readings, const QDate &today);

    // Reads the names of the codes the checks will look up, as they will ask for them, by one
    // statement before any question.
    static void readCodeNames(const SaleRegistration::Sale &sale, SaleCodeNames &names);
    // The visitor's nationality as the day check compares it (upper case, "D" as "DEU").
    static QString dayCheckNation(const VisitorEntry &entry);

    // The record of part `part` (0-based) with every check of it passed.
    PurchaseRecord recordOf(int part);

private:
    bool ask(const QString &text, const QString &page = {}, const QString &focus = {});

    void checkStillOpenToChange();
    void checkNewSaleAmounts();
    void checkVisitorDayConsumables();
    void noticeGeneralOverMillion();
    void putSender();
    void putName();
    void putNation();
    void putStatus();
    void putLandDate();
    void checkCertificateFields();
    void putDocument();
    void putDeparture();
    void putShop();
    void putSaleFields();
    void checkLinesConfirmed();
    void putPartTotals(const GoodsLines &partLines);
    void putNote();
    QVariantMap detailOf(const GoodsLine &line, int serial);

    SaleRegistration::Outcome &m_outcome;
    SaleRegistration::Sale &m_sale;
    VisitorEntry &m_entry;
    const KestrelSettingsValues &m_settings;
    SaleCodeNames &m_names;
    const SaleReadings &m_readings;
    const QDate m_today;
    const bool m_rewrite;
    const bool m_newSale;
    QVariantMap m_header;
};
