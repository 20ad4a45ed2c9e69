/*
 * Finds the confirmation text in a stored note and takes it apart into certificate kind, fields
 * and the clerk's own text in front. The heads from ConfirmationNoteHead() mark where that text
 * starts and decide the kind. The date stays raw text until ConfirmationDate() turns it into a
 * QDate or refuses it.
 */
#include "core/ConfirmationNoteReader.h"

#include <QStringList>

namespace {

// An item that is present but empty comes back as a set, empty text; only a missing one is unset.
std::optional<QString> item(const QStringList &items, int index)
{
    if (index < items.size())
        return items.at(index);
    return std::nullopt;
}

} // namespace

QString ConfirmationNoteHead(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("確認事項（在、");
    case 1:
        return QStringLiteral("確認事項（附、");
    case 2:
        return QStringLiteral("確認事項（紙保存適用）在");
    case 3:
        return QStringLiteral("確認事項（紙保存適用）附");
    default:
        return QString();
    }
}

NoteConfirmation ReadConfirmationNote(const QString &note)
{
    NoteConfirmation result;
    result.note = note;
    // Kinds are tried in order, so the lowest kind whose head occurs wins, wherever it stands in
    // the note.
    for (int kind = 0; kind < 4; ++kind) {
        const QString head = ConfirmationNoteHead(kind);
        const qsizetype at = note.indexOf(head);
        if (at < 0)
            continue;
        result.kind = kind;
        QString front = note.left(at);
        if (front.endsWith(QLatin1Char(' ')))
            front.chop(1);
        result.note = front;
        if (kind >= 2) // the paper-kept kinds carry no items
            return result;
        QString text = note.mid(at);
        if (text.endsWith(QStringLiteral("）")))
            text.chop(1);
        // Item 0 is the head itself, so fields start at 1: "確認事項（在、A、20230401、B、C）" gives mission
        // A, date 20230401, domicile B and issue number C.
        const QStringList items = text.split(QStringLiteral("、"));
        if (kind == 0) {
            result.mission = item(items, 1);
            result.dateItem = item(items, 2);
            result.domicile = item(items, 3);
            result.issueNo = item(items, 4);
        } else {
            result.dateItem = item(items, 1);
            result.domicile = item(items, 2);
        }
        return result;
    }
    return result;
}

std::optional<QDate> ConfirmationDate(const QString &item)
{
    bool ok = false;
    const qlonglong number = item.trimmed().toLongLong(&ok);
    if (!ok || number < 0)
        return std::nullopt;
    // "0000/00/00": the last two digits the day, the two before them the month, the rest the year.
    const QString digits = QString::number(number).rightJustified(8, QLatin1Char('0'));
    // Padding guarantees eight digits or more: "20230401" splits into 2023, 04 and 01, while "401"
    // becomes "00000401", whose year 0 is refused.
    const int year = digits.left(digits.size() - 4).toInt(&ok);
    if (!ok || year < 1 || year > 9999)
        return std::nullopt;
    const QDate date(year, digits.right(4).left(2).toInt(), digits.right(2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString ConfirmationDateWarning(int kind)
{
    return kind == 0
        ? QStringLiteral("発給年月日の読み込みに失敗しました。\r\n正しい年月日を入力し直してください。")
        : QStringLiteral("作成年月日の読み込みに失敗しました。\r\n正しい年月日を入力し直してください。");
}
