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

    // Why a save of one record changed nothing.
    static const QString RecordGone;    // deleted or re-coded by another workstation
    static const QString RecordChanged; // changed by another workstation since it was read
    // Throws the reason when a single-row update touched no row: the record is gone, or (read
    // with a version) another workstation changed it since.
    static void checkOneRow(const QSqlQuery &update, bool recordStillThere);
    // The condition that keeps an update to the row read with that version (0: no check); binds
    // the version twice.
    static QString versionCondition();
    // The condition of a list that shows the records of some categories (a node and its
    // descendants, by ID); no ID shows nothing.
    static QString categoryCondition(const QList<int> &classIds);
    // Refuses a record whose category is blank (ID 0: `blankMessage`) or no longer stored in the
    // category table (ZLSPCLASS, ZLCUSTOMCLASS, ZLEMPLOYEECLASS).
    static void requireCategory(Tdm &dm, const QString &classTable, int classId,
                                const QString &blankMessage);
    static const QString CategoryGone;

protected:
    // usedTable.usedField is where delivery notes name the record.
    MasterDataService(Tdm &dm, const QString &table, const QString &codeField,
                      const QString &usedTable, const QString &usedField);

    // The row with that code, positioned on it; nothing when there is none.
    // The row comes with its engine record version as RECVERSION.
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
