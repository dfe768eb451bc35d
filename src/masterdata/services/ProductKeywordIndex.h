#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>
#include <optional>

class Tdm;

// The workstation's copy of the product search texts (table ZLSPSEARCH), one per account set for
// the whole program: a keyword is looked for in memory, and the database then reads only the
// products found, instead of scanning a row for each of tens of thousands of products.
//
// The copy never decides alone. Each row carries the number of the transaction that wrote it;
// before every search the copy re-reads the rows written by transactions numbered from its
// horizon on, and takes as its new horizon the engine's oldest active transaction as it stood
// before that read. Whatever another workstation commits later was written by a transaction at
// or above that horizon, so the statement built from the copy also takes every row at or above
// it and checks all rows against the keyword itself.
class ProductKeywordIndex
{
public:
    struct Candidates
    {
        QStringList codes; // in the product table's own order
        qint64 horizon = 0;
    };
    // The products in use whose search text holds the keyword (upper-cased as the search texts
    // are, as bytes), as far as the copy knows; nothing when more than `limit` match. Throws
    // AppError when the rows cannot be read.
    static std::optional<Candidates> find(Tdm &dm, const QByteArray &upperKey, int limit);
    // Forgets every copy (the next search reads the rows again).
    static void forget();
};
