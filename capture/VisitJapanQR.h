#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What a read gives the visitor fields, in the order they are filled. A read that fails keeps what it
// set before the failing step: the form is not rolled back.
struct VisitJapanQRResult {
    bool ok = false;
    QString error; // the message of a failed read (without the dialog's first line)
    // The second key lookup met a key set that is not a JSON object: the warning kKeyCheckWarning is
    // shown, whatever the read's outcome.
    bool keyCheckWarning = false;
    int downloads = 0; // key-set downloads this read asked for (0 or 1)

    std::optional<QString> name;
    std::optional<QString> nation; // through ConvertNationCode; the window looks the country up
    std::optional<QDate> birthDate;
    // Not empty: the birth date is only partly known; the caution goes into birthDTPCautionLabel and a
    // warning dialog, and the birth marker reads "未選択". Empty: birthDTPChange runs.
    QString birthCaution;
    std::optional<QString> docType; // the item whose first character equals it is selected
    std::optional<QString> passportNo;
    std::optional<QString> status; // the window looks the status name up
    std::optional<QDate> landDate; // landDateDTPChange runs after it is set
    bool stayExpired = false; // the warning kStayExpired is shown and reading goes on
};

// Reads a Visit Japan Web two-dimensional code: a JWS compact token whose signature (by the key of
// its "kid" in the loaded key set) and expiry are checked before its payload becomes field values.
class VisitJapanQRReader {
public:
    static inline const QString kErrorTitle = QStringLiteral("2次元コード：読み込みエラー");
    static inline const QString kNoKey = QStringLiteral("必要な公開鍵が見つかりません");
    static inline const QString kSignature = QStringLiteral("JWT署名　検証結果エラー");
    static inline const QString kExpired = QStringLiteral("2次元コードの有効期限が切れています");
    static inline const QString kBirth = QStringLiteral("生年月日が読み込めません");
    static inline const QString kLandDate = QStringLiteral("上陸年月日が読み込めません");
    static inline const QString kStayDate = QStringLiteral("上陸許可期限が読み込めません");
    static inline const QString kStayExpired = QStringLiteral("上陸許可期限（在留期限）が切れています");
    static inline const QString kHeader = QStringLiteral("2次元コードのヘッダーが読み込めません");
    static inline const QString kPayload = QStringLiteral("2次元コードのデータが読み込めません");
    static inline const QString kBirthUnknown
        = QStringLiteral("2次元コード：生年月日 \"年月日\"不詳のため入力してください。");
    static inline const QString kBirthMonthDayUnknown
        = QStringLiteral("2次元コード：生年月日 \"月日\"不詳のため入力してください。");
    static inline const QString kBirthDayUnknown
        = QStringLiteral("2次元コード：生年月日 \"日\"不詳のため入力してください。");
    static inline const QString kKeyCheckWarning
        = QStringLiteral("Visit Japan Web 利用不可\r\n2次元コード検証用　公開鍵　検証エラー");

    // The longest texts the fields take.
    static constexpr int kNameLength = 39;
    static constexpr int kNationLength = 3;
    static constexpr int kPassportNoLength = 11;
    static constexpr int kStatusLength = 2;

    static QString missing(const QString &member) { return QStringLiteral("「%1」がありません").arg(member); }
    static QString unreadable(const QString &member)
    {
        return QStringLiteral("「%1」が読み込めません").arg(member);
    }

    // `secret` gives the loaded key file's text; `downloadKeys` downloads the key set once (the key
    // file and the text `secret` gives then follow it); `now` is the local clock (empty: the system's).
    VisitJapanQRReader(std::function<QString()> secret, std::function<void()> downloadKeys,
        std::function<QDateTime()> now = {});

    VisitJapanQRResult read(const QString &code) const;

    // True when the token's signature verifies with the PEM key, under the one algorithm that key
    // allows, and the token's header names that algorithm.
    static bool VerifyQRSignature(const QString &pem, const QString &token);

    // The index of the first item whose first character equals the document type; -1 when none does.
    static int docTypeIndex(const QStringList &items, const QString &docType);

private:
    std::function<QString()> m_secret;
    std::function<void()> m_downloadKeys;
    std::function<QDateTime()> m_now;
};
