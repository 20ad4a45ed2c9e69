#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The confirmation text of a certificate of overseas residence, which registration stores after
// the note: note + separator + text. The recall reads a stored note back by these same texts.
struct ConfirmationNote {
    // The certificate fields it is built from.
    struct Certificate {
        bool kindEnabled = false; // ShoumeiShoComboBox enabled (status "95" from 2023/4/1)
        int kind = -1; // its item index, -1 with none
        QString zaigaiKoukan; // ZaigaiKoukanLEdit
        QDate date; // ShoumeiDTP
        QString honseki; // HonsekiLEdit
        QString hakyuuNo; // HakyuuNoLEdit
    };

    QString text; // KakuninZikouLabel
    QString separator; // one space when both the note and the text are non-empty, else empty
    QString countText; // KakuninZikouStrCountLabel and KakuninZikouStrCountLabel2

    // UpdateConfirmationNote's texts; `now` is the main window's clock.
    static ConfirmationNote build(const Certificate &certificate, const QString &note, const QDateTime &now);

    // The text of a kind: 0 "確認事項（在、" mission "、" yyyymmdd "、" domicile "、" number "）",
    // 1 "確認事項（附、" yyyymmdd "、" domicile "）", 2 "確認事項（紙保存適用）在",
    // 3 "確認事項（紙保存適用）附"; empty for any other kind.
    static QString textOf(int kind, const QString &zaigaiKoukan, const QDate &date, const QString &honseki,
        const QString &hakyuuNo);
    // "yyyyMMdd", as the text holds the certificate date.
    static QString dateText(const QDate &date);
    // The date in a text, or an invalid date.
    static QDate parseDate(const QString &text);
    static QString separatorOf(const QString &note, const QString &text);
    // "備考欄:" + the length of note + separator + text (UTF-16 units) + "/30文字" before 2023/4/1,
    // "/80文字" from then on.
    static QString countTextOf(qsizetype characters, const QDateTime &now);
    // The note's limit in characters on a day: 30 before 2023/4/1, 80 from then on.
    static int noteLimit(const QDateTime &now);
};
