#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The character checks of the visitor and sale fields and the rules that relabel or enable them.
// The entry pages colour a field that fails; the registration refuses the sale with its own message.
class VisitorFieldChecks {
public:
    enum class Field {
        Name,
        Nation,
        PassportNo,
        LandingPermitNo,
        Status,
        ZaigaiKoukan,
        Honseki,
        HakyuuNo,
        Port,
        Vehicle,
        ReceiptNo,
        TransName,
        Note,
    };

    // True when the field's text fails its check; the empty text never fails.
    static bool fails(Field field, const QString &text);
    // True when the pattern matches at least one character somewhere in the text (an empty match
    // does not count). `\s` is ASCII white space only.
    static bool patternMatchesSomething(const QString &pattern, const QString &text);

    static QStringList docTypeItems();
    struct DocTypeLabels {
        QString passportNoLabel;
        QString landingPermitNoLabel;
        bool cautionShown = false;
    };
    // The two number fields' labels and the caution for an item of `docTypeItems`; none for -1 or an
    // index outside the list.
    static std::optional<DocTypeLabels> docTypeLabels(int index);

    static QStringList certificateKindItems();
    static QStringList portTypeItems();
    static QStringList transOrNotItems();

    // The departure group's port and flight fields are usable exactly while the date is ticked.
    static bool departureEnabled(bool departDateTicked) { return departDateTicked; }
    // The carrier field's label for a transport item; item 0 also empties the carrier.
    static QString transNameLabel(int transOrNotIndex);
    static bool transportEmptiesCarrier(int transOrNotIndex) { return transOrNotIndex == 0; }

    // The oldest certificate date accepted for a landing date: six calendar months before it, the
    // day clamped to the end of a shorter month.
    static QDate certificateLimit(const QDate &landDate);
    // True when the certificate was issued before that limit.
    static bool certificateTooOld(const QDate &certificateDate, const QDate &landDate);

    // A combo box item's code: its first character.
    static QString itemCode(const QString &itemText) { return itemText.left(1); }
};
