/*
 * Decides the state of the certificate fields from its arguments alone and touches no window; the
 * caller applies the result. The date is checked first, then the residence status, then the
 * certificate kind.
 */
#include "sales_desk/CertificateFields.h"

namespace {

const QString kResidence = QStringLiteral("在留証明");
const QString kIssued = QStringLiteral("発給年月日◇");

} // namespace

CertificateFields CertificateFields::decide(const QString &status, int kind, const QDateTime &now)
{
    CertificateFields result;
    // The start day counts from midnight: 2023/3/31 23:59 returns here, 2023/4/1 00:00 goes on.
    if (now < QDateTime(startDate(), QTime(0, 0)))
        return result;
    result.updateNote = true;
    if (status != QStringLiteral("95")) {
        result.kindLabelEnabled = false;
        result.fields = Group { kResidence, false, false, false, kIssued, false, false, false, false, false };
        return result;
    }
    result.kindEnabled = true;
    result.kindLabelEnabled = true;
    switch (kind) {
    case 0: // "在留証明（入力）"
        result.fields = Group { kResidence, true, true, true, kIssued, true, true, true, true, true };
        break;
    case 1: // "戸籍の附票の写し（入力）"
        result.fields = Group { QStringLiteral("戸籍の附票の写し"), true, false, true,
            QStringLiteral("作成年月日◇"), true, false, true, true, true };
        break;
    case 2: // the paper ones are kept in the shop
    case 3:
        result.fields = Group { kResidence, false, false, false, kIssued, false, false, false, false, true };
        break;
    // With no kind chosen (-1) the kind box is usable, but the group keeps its present state.
    default:
        break;
    }
    return result;
}
