/*
 * Maps an attempt's result code to the short text shown in the send log.
 */
#include "transmission/SendResult.h"

QString SendResult::text(int code)
{
    switch (code) {
    case 201:
        return QStringLiteral("OK[201]");
    case 470:
        return QStringLiteral("#修正必要#[470]");
    case 403:
    case 404:
    case 405:
    case 415:
        return QStringLiteral("Req.エラー[%1]").arg(code);
    case 501:
    case 503:
    case 504:
        return QStringLiteral("通信障害[%1]").arg(code);
    case NoStatus:
        return QStringLiteral("接続エラー[000]");
    case CommunicationError:
        return QStringLiteral("通信エラー（証明書等）");
    case DatabaseError:
        return QStringLiteral("DBエラー");
    case SenderIdMismatch:
        return QStringLiteral("エラー（送信者識別符号:登録時と相違）");
    // Takes InProgress and every status not listed above, so a 500 reads "---" although 501 has a
    // text.
    default:
        return QStringLiteral("---");
    }
}
