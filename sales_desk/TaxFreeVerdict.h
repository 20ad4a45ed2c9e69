#pragma once

#include "core/GoodsLine.h"

#include <QDate>
#include <QString>
#include <QtGlobal>
#include <optional>

// The totals of the confirmed goods lines and what they mean for the sale: whether it can be sold
// free of tax, how the goods must be packed, and which of the register and print buttons may be
// used. Recomputed from scratch at every call; it keeps no state.
class TaxFreeVerdict {
public:
    // The form's mode, as SendFlagLabel shows it.
    enum class Mode { New, Modification, Cancellation, Viewing };
    // "新規", "修正", "取消", "確認"; any other text counts as a new sale.
    static Mode modeFromText(const QString &sendFlag);

    struct Input {
        // False when the list holds no line at all, not even the entry line.
        bool hasLines = true;
        // The lines above the entry line; only confirmed ("Set") lines count.
        GoodsLines lines;
        Mode mode = Mode::New;
        bool sixMonthShown = false; // SixMonthLabel: landing to sale too long ago
        bool certificateTooOldShown = false; // KakuninZikouSixMonthLabel
        bool receiptAutoFill = false; // [Printer] ReceiptSumCulc
        bool browseMode = false; // headquarters-browse mode: nothing is registered
    };

    struct Totals {
        qint64 sumTotal = 0; // sumTotalNEdit "総合計"
        qint64 totalCount = 0; // TotalCountNEdit "総点数"
        qint64 generalTotal = 0; // generalTotalNEdit "(一般物品計)"
        qint64 consumTotal = 0; // consumTotalNEdit "(消耗品計)"
        qint64 lqTotal = 0; // lqTotalNEdit "酒税免税販売合計額"
        qint64 lqTotalNum = 0; // lqTotalNumNEdit "酒類総本数"
        int confirmedLines = 0;
        int consumableLines = 0;
    };

    // The texts of StatusLabel (several lines, "\n" between them) and StatusLabel2 (one line).
    struct Texts {
        QString statusLabel;
        QString statusLabel2;
        bool red = false; // StatusLabel2 red, else the theme's plain text colour
    };

    struct Result {
        Totals totals;
        // ReceiptSumNEdit, when auto-filled and at least one line is confirmed; else it stays.
        std::optional<qint64> receiptSum;
        // The status labels; empty when the list holds no line and they keep their texts.
        std::optional<Texts> texts;
        bool sendEnabled = false; // sendButton "登録"
        bool consumPrintEnabled = false; // ConsumPrtButton
        bool goodsPrintEnabled = false; // GoodsPrtButton
    };

    static Totals totalsOf(const GoodsLines &lines);
    static Result decide(const Input &input);

    // The texts of the rules, as the labels show them.
    static QString underMinimumText(); // "総合計が5,000円未満のため免税販売　不可"
    static QString consumablesLimitText();
    static QString combinedLimitText();
    static QString allConsumablesText(); // three lines
    static QString separatePackingText();
    static QString consumablesPackingText();
    static QString generalPackingText();
    static QString sellableText(); // "免税販売　可能"
    static QString sixMonthText(bool fullWidthParentheses);
    static QString certificateText();
    static QString modificationText(); // two lines
    static QString cancellationText(); // "取消データ作成"

    // The smallest sale total, and the consumables' ceiling, of the on-screen verdict.
    static constexpr qint64 kMinimum = 5000;
    static constexpr qint64 kCeiling = 500000;
};

// Whole days between the landing and the sale date, taken as an absolute number; times of day do
// not count.
qint64 LandingToSaleDays(const QDate &landing, const QDate &sale);
// From 184 days on, the sale is no longer tax-free (a sale 183 days after landing passes).
bool LandingTooLongAgo(const QDate &landing, const QDate &sale);
