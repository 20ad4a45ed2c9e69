#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The service's reception reply to a 201 or 470 answer, read member by member. What cannot be
// read is absent and named in defects; reading never fails as a whole.
struct ReceptionReply {
    struct Member {
        QString name; // "senderId", ...
        QString column; // REC_HEADER_TABLE column
        int width = 0; // column width in characters
        std::optional<QString> value;
    };

    struct Detail {
        std::optional<int> detailNo;
        std::optional<QString> errorCode;
    };

    // False when the body is not a JSON object; then nothing else is set but defects.
    bool isObject = false;
    // The eight header members in REC_HEADER_TABLE order.
    QList<Member> members;
    QList<Detail> details;
    // Some error code begins with "W".
    bool hasWarning = false;
    // "result" is "OK".
    bool resultOk = false;
    QStringList defects;

    static ReceptionReply parse(const QByteArray &body);
};
