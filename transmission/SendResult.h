#pragma once

#include <QString>

// Result codes of one send attempt: an HTTP status, 0 when no status came back, or one of the
// program's own negative codes.
namespace SendResult {
constexpr int NoStatus = 0;
constexpr int CommunicationError = -1;
constexpr int DatabaseError = -2;
constexpr int SenderIdMismatch = -3;
constexpr int InProgress = -99;

// The send-log text of a result code.
QString text(int code);
} // namespace SendResult
