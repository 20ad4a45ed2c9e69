#pragma once

#include "core/GoodsLine.h"
#include "core/KestrelSettingsValues.h"
#include "core/PurchaseRecord.h"
#include "core/VisitorEntry.h"
#include "sales_desk/TaxFreeVerdict.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class CodeLookups;
class PurchaseRecordStore;
struct SaleReadings;

// Turns the sale on the main window into purchase records: what the checks read from the database in
// one transaction, every check and question part by part (at most fifty goods lines a part,
// SalePartChecks), then one transaction that draws the keys and send numbers, writes every part and
// reads each back, or writes nothing. The clerk's questions and notices go through
// AppMessageDlg; a refusal comes back with its text and the page and field to show.
class SaleRegistration {
public:
    using Clock = std::function<QDateTime()>;

    struct Sale {
        QString formMode; // SendFlagLabel: "新規", "修正", "確認", "取消"
        QString masterSer; // MasterSerLabel; empty for a record not stored yet
        QString sendNo; // sendNoLEdit
        VisitorEntry entry;
        GoodsLines lines; // the goods lines, without the entry line
        TaxFreeVerdict::Totals totals; // the verdict's totals of the lines
        QString confirmationText; // KakuninZikouLabel
        bool shoumeiEnabled = false; // ShoumeiDTP enabled
        QString label34; // Label34's caption ("発給年月日" or "作成年月日" and a mark)
    };

    struct Outcome {
        enum class Result {
            Stored,
            Refused, // a check of the whole form: its warning, nothing written
            Failed, // a part's check or the database: "データエラー:..." and StatusLabel
            Stopped, // a No, or the accepted record of a rewrite (message set then)
        };
        Result result = Result::Refused;
        QString message;
        QString page; // the tab to show, empty for none
        QString focus; // objectName of the field, empty for none
        int line = 0; // the goods line (1-based) whose field `focus` names, 0 for none
        Sale sale; // the sale as the form should now show it ("DEU", converted lines, keys)
        QList<qint64> masterSers; // the stored keys, part by part
        QStringList sendNos;
        bool stored() const { return result == Result::Stored; }
    };

    SaleRegistration(PurchaseRecordStore &store, const CodeLookups &lookups, KestrelSettingsValues settings,
        DbMode dbMode, Clock clock = {});

    Outcome registerSale(const Sale &sale);

    // At most this many goods lines a record; the number of parts of `lines` goods lines.
    static constexpr int kPartLines = 50;
    static int partCount(int goodsLines);

    static QString dataErrorText(
        const QString &message); // "データエラー:入力値を確認してください。\r\n" + it
    static QString statusLabel2ErrorText();
    static QString splitText();
    static QString mixedSaleText();
    static QString generalOverMillionText();
    static QString tooManyModifiedLinesText();
    static QString noLinesText();

private:
    // The stored records the checks compare the sale with; inside the caller's transaction.
    SaleReadings readingsOf(const Sale &sale) const;
    // The clerk's text for a failed write: an I/O failure of the engine told in plain words.
    QString storeFailureText(const QString &driverText) const;

    PurchaseRecordStore &m_store;
    const CodeLookups &m_lookups;
    KestrelSettingsValues m_settings;
    DbMode m_dbMode;
    Clock m_clock;
};
