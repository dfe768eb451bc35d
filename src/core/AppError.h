#pragma once

#include <QString>
#include <stdexcept>

// An expected failure of a service: a Chinese message for the user, and the database's or the
// system's own detail. Windows catch it at the edge of the user's action and show
// prefix + message().
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString &message, const QString &detail = QString())
        : std::runtime_error(message.toStdString()), m_message(message), m_detail(detail)
    {}
    const QString &message() const { return m_message; }
    const QString &detail() const { return m_detail; }
    // The message followed directly by the detail, the way the program's errors are shown.
    QString fullText() const { return m_message + m_detail; }

private:
    QString m_message;
    QString m_detail;
};
