#pragma once

#include <QString>
#include <QVector>

class Tdm;

// One stored category: its ID, its parent's ID (0 under the root) and its name.
struct ClassTreeRow
{
    int id = 0;
    int parentId = 0;
    QString name;
};

// The rows of a category table (ZlSpClass, ZlCustomClass, ZlEmployeeClass). The table names are
// the program's own, never typed by a user. Failures throw AppError with the database's message.
class ClassTreeService
{
public:
    ClassTreeService(Tdm &dm, const QString &table) : m_dm(dm), m_table(table) {}

    // Every category, ordered by ID: a parent always comes before its children.
    QVector<ClassTreeRow> classes();
    void add(int parentId, const QString &name);
    // Throws when the category is gone.
    void rename(int id, const QString &name);

    enum class RemoveResult
    {
        Removed,
        HasChildren, // a category with sub-categories stays
        HasRecords   // a category that records of dataTable belong to stays
    };
    // Deletes the category unless sub-categories or records of dataTable still refer to it; the
    // checks and the delete are one transaction. Throws when the category is gone.
    RemoveResult remove(int id, const QString &dataTable);

private:
    Tdm &m_dm;
    QString m_table;
};
