#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Which fields of the certificate of overseas residence ("査証情報", residence status "95") are
// usable: the rule of UpdateCertificateFields. The certificate applies from 2023/4/1 on.
struct CertificateFields {
    // The certificate kind box ShoumeiShoComboBox.
    bool kindEnabled = false;
    // ShoumeishoLabel; empty before 2023/4/1, when it stays as it is.
    std::optional<bool> kindLabelEnabled;

    struct Group {
        QString title; // KakuninZikouGroupBox
        bool group = false;
        bool zaigaiKoukan = false; // ZaigaiKoukanLEdit
        bool label34 = false;
        QString label34Caption; // "発給年月日◇" or "作成年月日◇"
        bool shoumeiDTP = false;
        bool hakyuuNo = false; // HakyuuNoLEdit
        bool honseki = false; // HonsekiLEdit
        bool strCountLabel = false; // KakuninZikouStrCountLabel
        bool kakuninZikouLabel2 = false;
    };
    // The group and its fields; empty when they stay as they are (before 2023/4/1, or status
    // "95" with no kind chosen).
    std::optional<Group> fields;
    // UpdateConfirmationNote follows (from 2023/4/1 on).
    bool updateNote = false;

    // `kind` is the kind box's item index, -1 with none; `now` is the main window's clock.
    static CertificateFields decide(const QString &status, int kind, const QDateTime &now);
    // The first day the certificate applies.
    static QDate startDate() { return QDate(2023, 4, 1); }
};
