/*
 * Moves the goods-button pages between two database tables and plain lists, and works out what an
 * edit, a colour choice or a press does to them. load, save and saveIfUnchanged wrap readPages and
 * writePages in a transaction; a caller keeps the loaded list, edits a copy and hands both to
 * saveIfUnchanged, which compares before it writes. The edit, colour, caption and press rules work
 * on their arguments alone and touch no database. The colour dialog's custom colours go a separate
 * way, through a small text file.
 */
#include "core/GoodsButtonPages.h"

#include "shared/AppDataFolder.h"
#include "shared/ColorMath.h"
#include "shared/SqlHelpers.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The inverse of readGoodsType: a code changed here must change there too, or saved buttons come
// back with another type.
QString goodsTypeCode(TkstlGoodsType type)
{
    switch (type) {
    case TkstlGoodsType::gtGeneral:
        return QStringLiteral("1");
    case TkstlGoodsType::gtConsum:
        return QStringLiteral("2");
    case TkstlGoodsType::gtNone:
        break;
    }
    return QStringLiteral("n");
}

// The inverse of readReducedType. The digits differ from the goods type's: "1" is the reduced rate
// here but the general type there.
QString reducedTypeCode(TkstlReducedType type)
{
    switch (type) {
    case TkstlReducedType::rtNotReduced:
        return QStringLiteral("0");
    case TkstlReducedType::rtReduced:
        return QStringLiteral("1");
    case TkstlReducedType::rtNone:
        break;
    }
    return QStringLiteral("n");
}

// An unknown code leaves the type as it was.
void readGoodsType(const QString &code, TkstlGoodsType &type)
{
    if (code == QLatin1String("1"))
        type = TkstlGoodsType::gtGeneral;
    else if (code == QLatin1String("2"))
        type = TkstlGoodsType::gtConsum;
    else if (code == QLatin1String("n"))
        type = TkstlGoodsType::gtNone;
}

// As above, an unknown code changes nothing, so a null or empty column leaves a new face at
// rtNotReduced.
void readReducedType(const QString &code, TkstlReducedType &type)
{
    if (code == QLatin1String("0"))
        type = TkstlReducedType::rtNotReduced;
    else if (code == QLatin1String("1"))
        type = TkstlReducedType::rtReduced;
    else if (code == QLatin1String("n"))
        type = TkstlReducedType::rtNone;
}

// Lets a code padded with blanks, such as "1  ", compare equal to "1". Leading blanks stay.
QString withoutTrailingBlanks(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

// Joins the two lines without a space: "Green\r\nTea" becomes "GreenTea".
QString withoutLineBreaks(QString caption)
{
    return caption.remove(QStringLiteral("\r\n"));
}

} // namespace

// Use this rather than assigning backColor alone, which would leave the hover and text colours of
// the previous colour.
void GoodsButtonFace::setColor(int color)
{
    backColor = color;
    hoverColor = GoodsButtonPages::ButtonHoverColor(color);
    textColor = GoodsButtonPages::ButtonTextColor(color);
}

GoodsButtonFace GoodsButtonFace::empty()
{
    GoodsButtonFace face;
    face.goodsType = TkstlGoodsType::gtNone;
    face.reducedType = TkstlReducedType::rtNone;
    face.setColor(kWhite);
    return face;
}

QList<GoodsButtonPage> GoodsButtonPages::load(QSqlDatabase db)
{
    return RunInTransaction(db, [&] { return readPages(db); });
}

void GoodsButtonPages::save(QSqlDatabase db, const QList<GoodsButtonPage> &pages)
{
    RunInTransaction(db, [&] { writePages(db, pages); });
}

// Two ways lead to false: the comparison finds other pages before anything is written, or a
// statement meets a lock conflict and RunInTransaction passes the error on to the handler here.
bool GoodsButtonPages::saveIfUnchanged(
    QSqlDatabase db, const QList<GoodsButtonPage> &expected, const QList<GoodsButtonPage> &pages)
{
    try {
        return RunInTransaction(db, [&] {
            // One snapshot: a save by another station committed after this read makes the deletes
            // below fail on an update conflict, one committed before it shows in the comparison.
            if (readPages(db) != expected)
                return false;
            writePages(db, pages);
            return true;
        });
    } catch (const AppError &error) {
        // The conflict is told from other failures by its message text alone; everything else goes
        // on to the caller.
        if (IsLockConflictText(error.message()))
            return false;
        throw;
    }
}

QList<GoodsButtonPage> GoodsButtonPages::readPages(QSqlDatabase db)
{
    QList<GoodsButtonPage> pages;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    SqlExec(query, QStringLiteral("SELECT page_caption FROM page_table ORDER BY page_index"));
    while (query.next())
        pages.append({ query.value(0).toString(), {} });

    // Prepared once and run again for each page with a new page number.
    SqlPrepare(query,
        QStringLiteral("SELECT button_caption, button_code, button_goodsType, button_reducedType, "
                       "button_color FROM button_table WHERE button_page_ser = ? ORDER BY button_index"));
    // Buttons are found by the page's position in the list, not by its page_index. The two agree
    // because writePages numbers both from the same counter, starting at 0 without gaps.
    for (qsizetype k = 0; k < pages.size(); ++k) {
        query.addBindValue(int(k));
        SqlExec(query);
        QList<GoodsButtonFace> buttons;
        while (query.next()) {
            GoodsButtonFace face;
            face.caption = withoutTrailingBlanks(query.value(0).toString());
            face.code = query.value(1).toString();
            readGoodsType(withoutTrailingBlanks(query.value(2).toString()), face.goodsType);
            readReducedType(withoutTrailingBlanks(query.value(3).toString()), face.reducedType);
            // A row without a colour gets the same fixed colours as a new face. setColor(kWhite)
            // would give another hover colour, as it lowers the lightness from 1.0 to 0.9.
            if (query.value(4).isNull()) {
                face.backColor = GoodsButtonFace::kWhite;
                face.hoverColor = 0xEEEEEE;
                face.textColor = 0;
            } else {
                face.setColor(query.value(4).toInt());
            }
            buttons.append(face);
        }
        // More rows than the grid holds: the page keeps its buttons empty.
        if (buttons.size() <= kButtonsPerPage)
            pages[k].buttons = buttons;
    }
    return pages;
}

// Replaces everything, so it must run inside the caller's transaction: a failure after the deletes
// would otherwise lose the old pages.
void GoodsButtonPages::writePages(QSqlDatabase db, const QList<GoodsButtonPage> &pages)
{
    QSqlQuery query(db);
    SqlExec(query, QStringLiteral("DELETE FROM page_table"));
    SqlExec(query, QStringLiteral("DELETE FROM button_table"));
    // Set back through GEN_ID: a DML statement that runs inside this transaction.
    SqlExec(
        query, QStringLiteral("SELECT GEN_ID(gen_button_ser, -GEN_ID(gen_button_ser, 0)) FROM RDB$DATABASE"));
    QSqlQuery page(db);
    SqlPrepare(page,
        SqlInsertStatement(
            QStringLiteral("page_table"), { QStringLiteral("page_index"), QStringLiteral("page_caption") }));
    QSqlQuery button(db);
    SqlPrepare(button,
        SqlInsertStatement(QStringLiteral("button_table"),
            { QStringLiteral("button_page_ser"), QStringLiteral("button_caption"),
                QStringLiteral("button_index"), QStringLiteral("button_code"),
                QStringLiteral("button_goodsType"), QStringLiteral("button_reducedType"),
                QStringLiteral("button_color") }));
    // Values are bound by position, so their order must follow the column lists above. Each run
    // starts the binding again at the first column.
    for (qsizetype k = 0; k < pages.size(); ++k) {
        page.addBindValue(int(k));
        page.addBindValue(pages[k].caption);
        SqlExec(page);
        const QList<GoodsButtonFace> &buttons = pages[k].buttons;
        // Buttons past the 40th are not stored, which keeps a page within the limit that readPages
        // accepts.
        for (qsizetype i = 0; i < buttons.size() && i < kButtonsPerPage; ++i) {
            button.addBindValue(int(k));
            button.addBindValue(buttons[i].caption.left(kCaptionLength));
            button.addBindValue(int(i));
            button.addBindValue(buttons[i].code);
            button.addBindValue(goodsTypeCode(buttons[i].goodsType));
            button.addBindValue(reducedTypeCode(buttons[i].reducedType));
            // Only the back colour is stored; readPages derives the other two from it.
            button.addBindValue(buttons[i].backColor);
            SqlExec(button);
        }
    }
}

// The list keeps its length. With 40 buttons and index 39, the old last button moves to place 40
// and is dropped. An index outside the list, its size included, changes nothing.
void GoodsButtonPages::insertAt(QList<GoodsButtonFace> &buttons, int index)
{
    if (index < 0 || index >= buttons.size())
        return;
    buttons.insert(index, GoodsButtonFace::empty());
    buttons.removeLast();
}

// Removing first and appending after keeps the length, so the grid stays filled. An index outside
// the list changes nothing.
void GoodsButtonPages::removeAt(QList<GoodsButtonFace> &buttons, int index)
{
    if (index < 0 || index >= buttons.size())
        return;
    buttons.removeAt(index);
    buttons.append(GoodsButtonFace::empty());
}

void GoodsButtonPages::clearContent(GoodsButtonFace &button)
{
    button.caption.clear();
    button.code.clear();
    button.goodsType = TkstlGoodsType::gtNone;
    button.reducedType = TkstlReducedType::rtNone;
}

// With three pages, index 2 moved to the back gives 3, which is no page, so -1. An index that is
// itself outside the pages also gives -1.
int GoodsButtonPages::pageMoveTarget(int index, int pageCount, bool toFront)
{
    if (index < 0 || index >= pageCount)
        return -1;
    const int target = toFront ? index - 1 : index + 1;
    return target >= 0 && target < pageCount ? target : -1;
}

int GoodsButtonPages::ButtonHoverColor(int color)
{
    double hue = 0, saturation = 0, lightness = 0;
    ColorToHSL(TColorToColor(color), hue, saturation, lightness);
    // Moving towards the middle keeps the result within 0 to 1: black goes from 0 to 0.1, white
    // from 1.0 to 0.9, and exactly 0.5 goes down to 0.4.
    lightness = lightness < 0.5 ? lightness + 0.1 : lightness - 0.1;
    return ColorToTColor(HSLToColor(hue, saturation, lightness));
}

// Pure red (0x0000FF as a TColor) has lightness 0.5 and saturation 1, so its text is grey; a mid
// grey has saturation 0 and gets white.
int GoodsButtonPages::ButtonTextColor(int color)
{
    double hue = 0, saturation = 0, lightness = 0;
    ColorToHSL(TColorToColor(color), hue, saturation, lightness);
    if (lightness > 0.66)
        return 0;
    if (lightness <= 0.33)
        return 0xFFFFFF;
    return saturation > 0.5 ? 0x808080 : 0xFFFFFF;
}

GoodsButtonAction GoodsButtonPages::clickAction(const GoodsButtonFace &button, const QString &goodsName)
{
    GoodsButtonAction action;
    const QString code = button.code.trimmed();
    // A code of JAN length decides the press alone: the button's caption and types are not passed
    // on. A code of another length is ignored and the types decide.
    if (code.size() == 13 || code.size() == 8) {
        action.kind = GoodsButtonAction::Kind::JanLookup;
        action.janCode = code;
        return action;
    }
    if (button.goodsType != TkstlGoodsType::gtNone)
        action.goodsType = button.goodsType;
    if (button.reducedType != TkstlReducedType::rtNone)
        action.reducedType = button.reducedType;
    // One unset type is enough to make the button additive; the other, if set, is still passed on
    // in the action. On a line named "Tea", the caption "Large" gives "Tea Large"; on a line
    // without a name it gives "Large", with no leading space.
    if (button.goodsType == TkstlGoodsType::gtNone || button.reducedType == TkstlReducedType::rtNone) {
        action.kind = GoodsButtonAction::Kind::Additive;
        action.goodsName = goodsName;
        if (!goodsName.isEmpty())
            action.goodsName += QLatin1Char(' ');
        action.goodsName += withoutLineBreaks(button.caption);
    } else {
        action.kind = GoodsButtonAction::Kind::Department;
        action.goodsName = withoutLineBreaks(button.caption);
    }
    return action;
}

// Later breaks stay in the second line. The 2 skips the break's two characters.
std::pair<QString, QString> GoodsButtonPages::splitCaption(const QString &caption)
{
    const qsizetype at = caption.indexOf(QStringLiteral("\r\n"));
    if (at < 0)
        return { caption, QString() };
    return { caption.left(at), caption.mid(at + 2) };
}

QString GoodsButtonPages::joinCaption(const QString &line1, const QString &line2)
{
    return line1 + QStringLiteral("\r\n") + line2;
}

std::pair<QString, QString> GoodsButtonPages::fitCaptionLines(const QString &line1, const QString &line2)
{
    const QString first = line1.left(kCaptionLinesLength);
    return { first, line2.left(kCaptionLinesLength - first.size()) };
}

std::optional<QList<int>> GoodsButtonPages::readCustomColors(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // Refused before reading, so a wrong file of great size is not loaded into memory.
    if (file.size() > 4096)
        return std::nullopt;
    static const QRegularExpression line(QStringLiteral("^Color([A-P])=([0-9A-Fa-f]{6})$"));
    // A colour whose line is absent stays white, so an empty file gives 16 whites; one malformed
    // line rejects the whole file.
    QList<int> colors(16, GoodsButtonFace::kWhite);
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString text : lines) {
        text = text.trimmed();
        if (text.isEmpty())
            continue;
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            return std::nullopt;
        // The pattern admits only A to P, so the index stays within 0 to 15: "ColorC" sets entry
        // 2. A repeated letter takes the last value.
        colors[match.captured(1).at(0).unicode() - u'A'] = match.captured(2).toInt(nullptr, 16);
    }
    return colors;
}

bool GoodsButtonPages::writeCustomColors(const QString &path, const QList<int> &colors)
{
    QString text;
    // Entries past the 16th are left out, as the reader knows no letter after P. The mask and the
    // padding give exactly six digits: 255 becomes "0000FF".
    for (qsizetype i = 0; i < colors.size() && i < 16; ++i)
        text += QStringLiteral("Color%1=%2\r\n")
                    .arg(QChar(char16_t(u'A' + i)),
                        QString::number(colors[i] & 0xFFFFFF, 16).rightJustified(6, u'0').toUpper());
    // Qt writes to a temporary file and puts it in place at commit(), so a failed write leaves the
    // earlier colours as they were, and commit() then returns false.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

QString GoodsButtonPages::customColorsPath()
{
    return KestrelDataFolder() + QStringLiteral("/Kestrel.btn");
}
