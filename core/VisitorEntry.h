#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <QtGlobal>
#include <optional>

// What the clerk entered about the visitor and the sale on the main window's pages "パスポート情報",
// "査証情報" and "梱包・登録", as the verdict, the registration and the printed lists read it. A combo
// box's code is its item's first character (empty with no item chosen).
struct VisitorEntry {
    // "パスポート情報"
    QString name;
    QDate birthDate;
    QString nation;
    QString nationName;
    QString docType;
    QString passportNo;
    QString landingPermitNo;

    // "査証情報"
    QString status;
    QString statusName;
    QDate landDate;
    // The certificate kind's item index (its items carry no code), -1 with none.
    int certificateKind = -1;
    bool certificateKindEnabled = false;
    QString zaigaiKoukan;
    QDate certificateDate;
    bool certificateDateEnabled = false;
    QString honseki;
    QString hakyuuNo;
    QString portType;
    // Only when its tick box is ticked.
    std::optional<QDate> departDate;
    QString port;
    QString portName;
    QString vehicle;
    QString vehicleName;

    // "梱包・登録"
    QString receiptNo;
    qint64 receiptSum = 0;
    QDate sellDate;
    QTime sellTime;
    QString transOrNot;
    QString transName;
    QString note;

    // A date was picked since the last reset.
    bool BirthChangeCheck = false;
    bool landDateChangeCheck = false;
    bool ShoumeiDateChangeCheck = false;
};
