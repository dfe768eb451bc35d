#pragma once

#include <QString>
#include <QVariantList>

class RecordSetModel;
class Tdm;

// A list statement and its bound values.
struct ListStatement
{
    QString sql;
    QVariantList values;
};

// What the document lists and pickers show: the delivery notes and receipts of a period found by
// one of their fields, the notes a customer still owes, the products of a scanned barcode. Every
// user value is bound. Throws AppError with the database's message; shows nothing.
class DocumentListService
{
public:
    // A search of a list window. The field is one of the window's own column names; an unknown
    // name or a blank value adds no condition. audited/settled: -1 any, 0 no, 1 yes.
    struct Search
    {
        QString beginDate; // yyyy-MM-dd, both days included
        QString endDate;
        QString fieldName;
        QString fieldValue;
        bool like = false; // the field contains the value rather than equals it
        int audited = -1;
        int settled = -1;
    };

    // The delivery notes found, newest code first, with what is still owed (NOGET).
    static ListStatement deliveryNotes(const Search &search);
    // The receipts found, newest code first (settled is ignored).
    static ListStatement receipts(const Search &search);
    // The audited, unsettled delivery notes of the customer name, oldest code first.
    static ListStatement notesToSettle(const QString &customerName);
    // The products in use that carry the barcode.
    static ListStatement productsWithBarcode(const QString &barcode);

    // Reads page pageIndex (0 first, pageSize rows) of the statement into the model.
    static void readPage(Tdm &dm, RecordSetModel &model, const ListStatement &statement,
                         int pageIndex, int pageSize);
};
