#pragma once

#include "goods_editor/GoodsDatabase.h"
#include "goods_editor/LocalCodeTables.h"
#include "shared/GoodsRecord.h"
#include "shared/LiquorTaxBand.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// A goods row read for the entry window, with everything the window shows: the list positions of
// the three code columns and the names of its codes (empty where a table lacks the code).
struct CalledUpGoods {
    GoodsRecord goods;
    int taxPosition = 0;
    int goodsTypePosition = 0;
    int lqIndividualPosition = 0;
    QString secCatName;
    QString secColorName;
    QString lqCodeName;
};

// The rules of the goods entry window over the goods database and Kestrel's local code tables.
// The probes raise AppError "データベースが停止しています。システム管理者へ連絡してください" when a
// connection stays closed; failed statements are rolled back and raise AppError with their text.
class GoodsEntryRules {
public:
    enum class JanState { Ok, Error, Duplicate };

    GoodsEntryRules(const QString &goodsConnection, const QString &localConnection);

    GoodsDatabase &goods() { return m_goods; }
    LocalCodeTables &local() { return m_local; }

    // The JAN check-digit test of 13 digits, or 8 tested as "00000" + them; `corrected` gets the
    // code with the right check digit, untouched when the code is malformed.
    static bool JanCodeCheck(const QString &code, QString &corrected);
    static bool JanCodeCheck(const QString &code);

    // The duplicate check of the JAN field: Duplicate when a row holds the code, else Ok or Error
    // by the check digit.
    JanState duplicateCheck(const QString &janCode);

    // The next free in-store code (count places above the highest stored one); empty on failure.
    QString GetInStoreCode(int count);

    // The rate of the first band with min <= degree < max: progressive × (whole degrees − threshold)
    // + base; none when no band matches or the degree lies below the band's threshold.
    static std::optional<qint64> RateFromBands(const QList<LiquorTaxBand> &bands, double alcohol);
    // The rate from the local rate table; none when it cannot be computed.
    std::optional<qint64> lqTaxRate(const QString &lqCode, double alcohol);
    // As lqTaxRate, 0 when none (the import's use).
    qint64 GetlqTaxRate(const QString &lqCode, double alcohol);
    // Price without liquor tax: price − whole part of rate ÷ 1,000 ÷ 1,000 × capacity.
    static qint64 GetlqPrice(qint64 price2, qint64 taxRate, qint64 capacity);

    // Inserts (no SER) or updates the row with this SER; returns its SER.
    int registerGoods(std::optional<int> ser, const GoodsRecord &goods);
    // The whole row of this SER with its positions and names, or AppError (nothing half-read).
    CalledUpGoods callUp(int ser);
    // False when the row was already gone.
    bool deleteGoods(int ser);
    // The warning before registering a goods name that the sales desk's goods line refuses (one
    // with a double quote); empty for any other name. The name is stored as it stands.
    static QString quotedNameWarning(const QString &goodsName);
    // The message when the called-up row was gone before its deletion.
    static QString vanishedRowText(int ser);

    // The name of the first row whose code's first 2, 2, 5 or 3 characters equal the text exactly;
    // empty when none. The suppliers never include "77777".
    QString CatNameLookup(const QString &code);
    QString ColorNameLookup(const QString &code);
    QString SuppNameLookup(const QString &code);
    QString lqCodeNameLookup(const QString &code);

    // The local connection, reopened once when its probe fails; raises the stopped error.
    void openLocal();

private:
    GoodsDatabase m_goods;
    LocalCodeTables m_local;
    QString m_localConnection;
};
