#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <utility>

// The goods type and the rate of a goods button; None marks an additive button.
enum class TkstlGoodsType { gtGeneral, gtConsum, gtNone };
enum class TkstlReducedType { rtNotReduced, rtReduced, rtNone };

// What a goods button holds: caption (up to two lines joined by "\r\n"), JAN code, the two types
// and its three colours as TColor values (red + green * 256 + blue * 65536).
struct GoodsButtonFace {
    static constexpr int kWhite = 0xFFFFFF;

    QString caption;
    QString code;
    TkstlGoodsType goodsType = TkstlGoodsType::gtGeneral;
    TkstlReducedType reducedType = TkstlReducedType::rtNotReduced;
    int backColor = kWhite;
    int hoverColor = 0xEEEEEE;
    int textColor = 0;

    // The back colour with the hover and text colours derived from it.
    void setColor(int color);
    // No caption, no code, both types unset, white with the colours derived from white.
    static GoodsButtonFace empty();

    bool operator==(const GoodsButtonFace &) const = default;
};

// One page: its title and its buttons in grid order. A loaded page lists only the buttons that its
// rows filled; a saved page lists the 40 buttons of its grid.
struct GoodsButtonPage {
    QString caption;
    QList<GoodsButtonFace> buttons;

    bool operator==(const GoodsButtonPage &) const = default;
};

// What a press of a goods button does to the active goods line.
struct GoodsButtonAction {
    enum class Kind { JanLookup, Department, Additive };
    Kind kind = Kind::Department;
    QString janCode; // JanLookup: the code to look up, blanks removed
    QString goodsName; // Department and Additive: the line's new goods name
    std::optional<TkstlGoodsType> goodsType; // check this goods type when set
    std::optional<TkstlReducedType> reducedType; // check this rate when set
};

// The goods-button pages as the local database keeps them (page_table, button_table) and the rules
// of their edits.
class GoodsButtonPages {
public:
    static constexpr int kColumns = 10;
    static constexpr int kRows = 4;
    static constexpr int kButtonsPerPage = kColumns * kRows;
    static constexpr int kCaptionLength = 20; // stored caption, the line break included
    static constexpr int kCaptionLinesLength = kCaptionLength - 2; // the two lines without the break
    static constexpr int kPageCaptionLength = 100;

    // The pages in tab order, each with the buttons its rows fill (none when a page has more rows
    // than buttons). Raises AppError on a database failure; reads in one transaction.
    static QList<GoodsButtonPage> load(QSqlDatabase db);
    // Rewrites both tables from the pages in one transaction and sets gen_button_ser back to 0.
    // Raises AppError on a failure, the tables then left as they were.
    static void save(QSqlDatabase db, const QList<GoodsButtonPage> &pages);
    // As save, but only while the tables still hold `expected` (the pages as load last gave them):
    // false, nothing written, when another station saved them since or is saving them now.
    // Raises AppError on any other failure.
    static bool saveIfUnchanged(
        QSqlDatabase db, const QList<GoodsButtonPage> &expected, const QList<GoodsButtonPage> &pages);

    // "挿入": the button at `index` and those after it move one place on, the last drops out, and the
    // button at `index` becomes empty.
    static void insertAt(QList<GoodsButtonFace> &buttons, int index);
    // "削除": the buttons after `index` move one place back and the last becomes empty.
    static void removeAt(QList<GoodsButtonFace> &buttons, int index);
    // "内容クリア": caption and code go, both types become unset, the colours stay.
    static void clearContent(GoodsButtonFace &button);
    // Where a page moves one place to the front or the back; -1 when it is already at that end.
    static int pageMoveTarget(int index, int pageCount, bool toFront);

    // The hover colour: lightness below 0.5 raised by 0.1, otherwise lowered by 0.1.
    static int ButtonHoverColor(int color);
    // Black on light colours, white on dark ones, grey on saturated mid colours.
    static int ButtonTextColor(int color);

    // The press of a button on a line whose goods name is `goodsName`.
    static GoodsButtonAction clickAction(const GoodsButtonFace &button, const QString &goodsName);

    // The caption's two lines: split at the first line break; the whole caption as line 1 without one.
    static std::pair<QString, QString> splitCaption(const QString &caption);
    // Line 1, line break, line 2 (the break also when line 2 is empty).
    static QString joinCaption(const QString &line1, const QString &line2);
    // The two lines shortened to 18 characters together (line 1 first), so the stored caption of 20
    // holds both.
    static std::pair<QString, QString> fitCaptionLines(const QString &line1, const QString &line2);

    // The colour dialog's 16 custom colours from "Kestrel.btn" ("ColorA=" ... "ColorP=" with six
    // hexadecimal digits of the TColor value); nullopt for a missing, unreadable or malformed file.
    static std::optional<QList<int>> readCustomColors(const QString &path);
    // Writes the custom colours in the same form; false when the file cannot be written.
    static bool writeCustomColors(const QString &path, const QList<int> &colors);
    // "<Kestrel data folder>/Kestrel.btn"; raises AppError when there is no usable data folder.
    static QString customColorsPath();

private:
    // Inside an open transaction.
    static QList<GoodsButtonPage> readPages(QSqlDatabase db);
    static void writePages(QSqlDatabase db, const QList<GoodsButtonPage> &pages);
};
