#pragma once

#include <QDate>
#include <QString>

class Tdm;

// Fills an account set with realistic made-up business: categories, products, customers,
// handlers, delivery notes with their lines over several years and the receipts of the money
// taken. Every figure follows from the note's number, so two runs give the same account set.
// Some notes are unaudited, some unpaid, some partly paid, some overpaid; a few lines carry a
// product's former name, a few lack a cost, and a few products are deleted after their sale.
class AccountSetGenerator
{
public:
    struct Size
    {
        int categories = 20;
        int products = 5000;
        int customers = 300;
        int handlers = 20;
        int notes = 100000;
        int linesPerNote = 10;
        int years = 4;
        QDate firstDay = QDate(2022, 1, 1);

        // A few hundred notes, for tests.
        static Size small();
        QString tag() const;
    };

    // Writes the rows, a transaction per slice of notes; throws AppError.
    static void generate(Tdm &dm, const Size &size);

    // The installation folder (with a trailing "/") whose default account set holds a generated
    // set of that size: made once, then found again by its marker file.
    static QString cachedInstallation(const QString &cacheRoot, const Size &size);
};
