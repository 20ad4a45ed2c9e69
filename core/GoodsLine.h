#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// One goods line of the sale in hand, as the goods tab holds it: what the verdict, the registration,
// the printed lists and the send-result list read, and what the recall fills lines from. Money is
// 64-bit; the quantity and the liquor figures keep the ranges of their fields.
struct GoodsLine {
    enum class State { Input, Set, Change };
    enum class GoodsType { None, General, Consumables };

    int number = 0; // 1-based position in the list
    State state = State::Input;
    bool edited = false; // confirmed at least once
    QString janCode;
    QString goodsName;
    GoodsType goodsType = GoodsType::General;
    bool reducedRate = false;
    int quantity = 1;
    QString unit = QStringLiteral("個");
    qint64 unitPrice = 0; // yen, without consumption tax
    qint64 linePrice = 0; // unitPrice × quantity

    bool liquor = false; // "酒税適用物品"
    QString lqCode;
    QString lqCodeName;
    int lqAlcoholTenths = 10; // tenths of a degree
    qint64 lqTaxRate = 1; // yen per kilolitre
    qint64 lqCapacity = 1; // millilitres
    int lqBottles = 0;
    bool lqTaxExcluded = false; // "酒税抜": the unit price is without liquor tax

    // "Input", "Set" or "Change", as the state label shows it.
    static QString stateText(State state);
};

using GoodsLines = QList<GoodsLine>;
