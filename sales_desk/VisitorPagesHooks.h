#pragma once

#include "capture/VisitJapanQR.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <utility>

// What the visitor pages need from the program; each has a default (set by VisitorPages) that
// reaches the running program's windows and the local database, tests replace them.
struct VisitorPagesHooks {
    std::function<QDateTime()> now;
    // A name of the code tables, or the empty text (CodeLookups over kstlIBDb1).
    std::function<QString(const QString &code)> countryNameLookup;
    std::function<QString(const QString &code)> statusNameLookup;
    std::function<QString(const QString &code)> portNameLookup;
    std::function<QString(const QString &code)> shipNameLookup;
    // The pickers, shown modally: the chosen code and name, both empty without a choice.
    std::function<std::pair<QString, QString>()> pickCountry;
    std::function<std::pair<QString, QString>()> pickStatus;
    std::function<std::pair<QString, QString>(int portType)> pickPort;
    std::function<std::pair<QString, QString>()> pickShip;
    // The carrier and note lists: the chosen text, empty without a choice.
    std::function<QString()> pickCarrier;
    std::function<QString()> pickNote;
    // The on-screen keyboard's Enter key.
    std::function<void(QObject *sender, bool enabled)> keyEnabled;
    std::function<void()> beep;
    // True while the form holds a new sale ("新規"), not a recalled record.
    std::function<bool()> isNewSale;
    // The main window's totals and verdict (TkstlMainForm::SumButtonClick).
    std::function<void()> SumButtonClick;
    std::function<void()> landDateChanged;
    // A Visit Japan Web code checked against the settings window's key set (it may wait for a
    // download in a local event loop).
    std::function<VisitJapanQRResult(const QString &code)> readVisitJapanCode;
};

// What one visitor page asks of the rules that span the pages (VisitorPages runs them).
struct VisitorPageCalls {
    std::function<void()> birthPicked; // birthDTPChange
    std::function<void()> landDatePicked; // landDateDTPChange for the landing date
    std::function<void()> sellDatePicked; // landDateDTPChange for the sale date
    std::function<void()> certificateDatePicked; // ShoumeiDTPChange
    std::function<void()> nationChanged; // a new sale takes the time of its entry
    std::function<void()> certificateRuleChanged; // UpdateCertificateFields: status or kind changed
    std::function<void()> confirmationChanged; // UpdateConfirmationNote: a certificate item or the note
    std::function<bool()> passportPageShown; // "パスポート情報" is the page on top
};
