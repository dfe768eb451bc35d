#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

class RecordSetModel;
class Tdm;

// What a picker of products, customers or employees lists: the records in use of its kind, all
// of them, those of some categories, or those matching a keyword, read one page at a time. The
// chosen statement stays until the next one, so that paging reads the same rows. Throws AppError
// with the database's message; shows nothing.
class PickerListService
{
public:
    enum class Kind
    {
        Product,
        Customer,
        Employee
    };

    PickerListService(Tdm &dm, Kind kind);

    // Every record in use.
    void listAll();
    // The records in use of the categories (a node and its descendants).
    void listCategories(const QList<int> &classIds);
    // The records in use where one of the kind's searched columns contains the keyword (the
    // pinyin initials ignoring case). A blank keyword lists nothing new and returns false.
    bool listKeyword(const QString &keyword);
    // A statement of the caller's (a product picker opened on rows found elsewhere).
    void listStatement(const QString &sql, const QVariantList &values);

    // Reads page pageIndex (0 first) of the chosen statement into the model.
    void readPage(RecordSetModel &model, int pageIndex, int pageSize) const;

    // The statement without its page, and its bound values.
    QString sql() const { return m_sql; }
    QVariantList values() const { return m_values; }

private:
    Tdm &m_dm;
    Kind m_kind;
    QString m_sql;
    QVariantList m_values;
};
