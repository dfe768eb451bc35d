#pragma once

#include <QDate>
#include <QString>

#include <functional>

// The next free code of a document ("XS." + "yyyymmdd" + "-" + five-digit serial) or of a
// master-data record ("K" + five-digit serial), from the largest code stored with the same
// beginning. Nothing is reserved. It reads the largest code through the caller, so that a save
// can number inside its own transaction.
class DocumentNumbering
{
public:
    // Reads the largest stored code starting with a stem: gets the statement, whose one
    // parameter is the stem, and the stem; returns the code or an empty text.
    using MaxCodeReader = std::function<QString(const QString &sql, const QString &stem)>;

    explicit DocumentNumbering(std::function<QDate()> today = [] { return QDate::currentDate(); })
        : m_today(std::move(today))
    {}
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }
    QDate today() const { return m_today(); }

    // The statement reading the largest code of a stem.
    static QString maxCodeSql(const QString &table, const QString &field);
    // Empty for a blank argument; throws AppError when the stored code's serial is no number.
    QString billCode(const QString &table, const QString &field, const QString &prefix,
                     const MaxCodeReader &readMax) const;
    // Empty for a blank argument; throws AppError(autoCodeFailed()) when the largest stored code
    // has no number at its place or reading it fails.
    static QString autoCode(const QString &table, const QString &field, const QString &prefix,
                            const MaxCodeReader &readMax);
    static QString autoCodeFailed();

private:
    std::function<QDate()> m_today;
};
