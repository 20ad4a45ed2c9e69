/*
 * Picks at most one notice, testing for an expired certificate before one that expires soon, since
 * an expired one would pass both tests.
 */
#include "sales_desk/CertificateNotice.h"

QString CertificateNotice::text(
    bool mainPcMode, const QString &dateLabel, const QDateTime &expiry, const QDateTime &now)
{
    if (!mainPcMode)
        return QString();
    if (dateLabel == kNoCertificateLabel || !expiry.isValid())
        return QStringLiteral("クライアント証明書の読み込みを行ってください");
    if (expiry < now)
        return QStringLiteral("クライアント証明書の有効期限が切れています");
    // An expiry exactly one calendar month ahead gives no notice yet.
    if (expiry < now.addMonths(1))
        return QStringLiteral("クライアント証明書の有効期限が1か月を切りました");
    return QString();
}
