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
    // The message, then the detail on a line of its own after detailLead(), the way the
    // program's errors are shown: the message box shows that line smaller, under the message.
    // Without a message the detail is the whole text.
    QString fullText() const
    {
        if (m_detail.isEmpty())
            return m_message;
        if (m_message.isEmpty())
            return m_detail;
        return m_message + QLatin1Char('\n') + detailLead() + m_detail;
    }
    // What begins the detail line of a shown error.
    static QString detailLead() { return QStringLiteral("详细信息："); }

private:
    QString m_message;
    QString m_detail;
};
