#pragma once

#include <QString>
#include <stdexcept>

// The exception of a failed operation: carries the Japanese text shown to the user once,
// at the top of the operation.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    QString message() const { return m_message; }

private:
    QString m_message;
};
