#pragma once

#include <QList>
#include <QPair>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <optional>

class Tdm;

// What the services of a master-data table keyed by a code column share: reading a row, the
// existence and in-use checks, deleting, pinyin initials and moving a code. Throws AppError with
// the database's message; shows nothing.
class MasterDataService
{
public:
    bool codeExists(const QString &code);
    // A record is in use while a delivery note names it by this value (its code or its name).
    bool isUsed(const QString &value);
    void remove(const QString &code);
    // Pinyin initials of each (code, name) pair, in one transaction.
    void writeInitials(const QList<QPair<QString, QString>> &codesAndNames);

protected:
    // usedTable.usedField is where delivery notes name the record.
    MasterDataService(Tdm &dm, const QString &table, const QString &codeField,
                      const QString &usedTable, const QString &usedField);

    // The row with that code, positioned on it; nothing when there is none.
    std::optional<QSqlQuery> selectByCode(const QString &code);
    // True when a row of the other table holds the value in that field.
    bool usedIn(const QString &table, const QString &field, const QString &value);
    // Moves the code in every (table, field) that names it and then in the own table, all or
    // nothing.
    void moveCode(const QList<QPair<QString, QString>> &references, const QString &oldCode,
                  const QString &newCode);

    // A blank field is stored as an empty text, not as NULL.
    static QVariantList stored(QVariantList values);
    static QString trimmedText(const QSqlQuery &q, const char *field);

    Tdm &m_dm;

private:
    QString m_table;
    QString m_codeField;
    QString m_usedTable;
    QString m_usedField;
};
