#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

class QSqlDatabase;

// The print templates every new account set starts with, one or more per report kind, shipped
// as template files compiled into this library.
class DefaultReports
{
public:
    struct Entry
    {
        int type;     // the report kind (REPORTS.TYPE)
        int orderNo;  // position within its kind
        QString name; // REPORTNAME, unique
        QString resource;
    };

    static QVector<Entry> entries();
    // The template file's bytes; throws AppError when the resource is missing.
    static QByteArray templateBytes(const Entry &entry);
    // Inserts every template into REPORTS (visible); throws AppError with the database's message.
    static void insertInto(QSqlDatabase &db);
    // Inserts the templates of one kind when the account set has none of that kind (an account
    // set made before the kind existed); a name already taken is left alone. Throws AppError.
    static void insertMissingKind(QSqlDatabase &db, int type);
};
