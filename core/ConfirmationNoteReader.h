#pragma once

#include <QDate>
#include <QString>
#include <optional>

// What a stored note says about the visitor's certificate of overseas residence: the clerk's own
// text in front, and the confirmation text appended to it read back into the certificate kind and
// its fields. An item the text does not hold stays unset, so its field keeps what it had.
struct NoteConfirmation {
    QString note; // the text in front of the confirmation text, without the space between them
    int kind = -1; // the item of the certificate kind's list; -1 when the note holds none
    std::optional<QString> mission; // kind 0
    std::optional<QString> dateItem; // kinds 0 and 1: the date as stored (eight digits)
    std::optional<QString> domicile; // kinds 0 and 1
    std::optional<QString> issueNo; // kind 0
};

// The confirmation text is split only at "、" (none of its fields can hold one), so a domicile with a
// space stays whole; a closing "）" is dropped only when present, so a text cut short keeps its last
// real character.
NoteConfirmation ReadConfirmationNote(const QString &note);

// The head that starts the confirmation text of a certificate kind (0 to 3; empty for any other),
// for the text written at the end of NOTE and for reading it back.
QString ConfirmationNoteHead(int kind);

// A date item ("20230401") read as a number written "0000/00/00"; nullopt when it is not a date.
std::optional<QDate> ConfirmationDate(const QString &item);

// The warning when the date item of `kind` (0 or 1) cannot be read.
QString ConfirmationDateWarning(int kind);
