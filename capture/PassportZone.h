#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

// The fields of a passport's machine-readable zone (two lines of 44 characters joined), by position.
struct TPassInfo {
    QString document_code_1to2;
    QString nation_code_3to5;
    QString name_6to44;
    QString passport_number_45to53;
    QString nation_code_55to57;
    QString date_of_birth_58to63;
    QString sex_64;
};

// What a read gives the visitor fields, in the order they are filled. A read that fails keeps what
// it set before the failing step (the document type, then name and nation): the form is not rolled back.
struct PassportZoneResult {
    bool ok = false;
    QString error; // the message of a failed read
    bool passportDocType = false; // the document type is set to the passport
    std::optional<QString> name;
    std::optional<QString> nation; // alpha-3, through ConvertNationCode
    std::optional<QDate> birthDate;
    std::optional<QString> passportNo;
};

// Reads a passport zone (ICAO 9303, TD3) into the visitor's fields after its five check digits pass.
class PassportZoneReader {
public:
    static inline const QString kNotPassport = QStringLiteral("パスポートのデータ形式ではありません。");
    static inline const QString kCheckDigit
        = QStringLiteral("パスポートのチェックデジットがあいません。再読み込みしてください。");
    static inline const QString kNationality
        = QStringLiteral("国籍コード読み込みエラー。再読み込みしてください。");
    static inline const QString kBirthDate = QStringLiteral("パスポートの生年月日が正しくありません。");

    // `today` dates the century of a birth year; empty: the system clock.
    explicit PassportZoneReader(std::function<QDate()> today = {});

    static TPassInfo split(const QString &zone);
    // The ICAO 9303 check: weights 7, 3, 1; "<" counts 0. Never raises: a character outside A-Z, 0-9 and
    // "<", or a check character that is neither a digit nor "<", gives false.
    static bool MRZCheckDigit(const QString &text, const QString &check);

    PassportZoneResult read(const QString &zone) const;

private:
    std::function<QDate()> m_today;
};
