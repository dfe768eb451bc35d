#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Tdm;

// Empties data tables of the open account set, one table at a time. Operators, permissions,
// print templates, the company and the column captions are never touched.
class DataInitService
{
public:
    struct Table
    {
        QString name;
        QString description;
    };

    explicit DataInitService(Tdm &dm) : m_dm(dm) {}

    // The tables that may be emptied, in the order they are emptied.
    static const QList<Table> &tables();
    // The business documents: delivery notes, their lines and receipts.
    static QStringList businessTables();

    // A backup of the account set into the backup folder before anything is deleted. Returns the
    // file; throws AppError (nothing may then be deleted).
    QString backup(const QDateTime &now);
    // "DELETE FROM " + the table, committed by itself. Only tables of tables() are accepted.
    // Throws AppError with the database's message.
    void clear(const QString &table);

private:
    Tdm &m_dm;
};
