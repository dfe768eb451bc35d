#pragma once

#include "BillConnection.h"
#include "DeliveryBill.h"

#include <QSqlQuery>
#include <optional>

class Tdm;

// The life cycle of delivery notes: store, change, delete, audit, unaudit and settle. Every change
// of several rows is one transaction, and each change re-checks the note's state inside it, so a
// note changed meanwhile by another workstation is refused with the same message the user would
// have seen. Throws AppError with the Chinese message; shows nothing.
class DeliveryBillService
{
public:
    // Where an audit was asked for: the entry window (the note must have lines; its receipt is
    // dated today) or the list of notes (the receipt carries the note's date).
    enum class AuditFrom
    {
        List,
        Entry
    };

    static const QString BillType; // "XS"
    static const QString
        EntryReceiptNote; // note of the receipt made by an audit in the entry window
    static const QString ListReceiptNote; // the same from the list
    // A settle writes the money still outstanding off as an audited receipt of this kind and
    // note, so that it shows as a line of its own wherever receipts are listed or counted.
    static const QString WriteOffType; // "结算核销"
    static const QString WriteOffNote;
    // The refusal of a change to a note that another workstation changed since it was read.
    static const QString ChangedMeanwhile;
    // The refusals of a note entered by a user whose customer is missing or not stored.
    static const QString NoCustomer;
    static const QString UnknownCustomer;

    // Who hands a note to saveNew or saveChange. A note entered in the entry window must name a
    // stored customer (checked inside the saving transaction, so a customer deleted meanwhile is
    // caught too); notes the program builds itself (imports, generators) are stored as given.
    enum class SaveFrom
    {
        Program,
        Entry
    };

    explicit DeliveryBillService(Tdm &dm, const QString &connectionName = QString());

    std::optional<DeliveryBill> load(const QString &code);
    // The stored header row (every column of BUSBILL) and the stored lines in their order (every
    // column of BUSBILL_2), for the lists and the print window.
    QSqlQuery headerQuery(const QString &code);
    QSqlQuery linesQuery(const QString &code);
    // Stores a new pending note with its lines and returns its new code. A code taken meanwhile by
    // another workstation makes the save take the next one. The header's total amount, quantity
    // and receivable are computed from the lines and the discount (those of `bill` are not
    // read); a note that fails check() is refused.
    QString saveNew(const DeliveryBill &bill, SaveFrom from = SaveFrom::Program);
    // Replaces header and lines of a pending note; settled becomes false. A note read with a
    // record version is changed only while nobody else changed it since (ChangedMeanwhile).
    // Totals and checks as for saveNew. Returns the record version of the stored note.
    qint64 saveChange(const DeliveryBill &bill, SaveFrom from = SaveFrom::Program);
    // The reason a note may not be stored, empty when it may: a negative or too large quantity,
    // price, rate or amount on a line, a negative or too large discount, freight or money
    // received, or a discount larger than the total of the lines.
    static QString check(const DeliveryBill &bill, const QString &moneyFormat);
    // The record version of the stored note; 0 when it is gone.
    qint64 recordVersion(const QString &code);
    // Deletes a pending note with its lines.
    void remove(const QString &code);
    // Puts a pending note in force: settled when received equals receivable; money received at
    // entry becomes one audited receipt.
    void audit(const QString &code, const QString &operMan, AuditFrom from = AuditFrom::List);
    // Back to pending: every receipt of the note is deleted; the received total stays.
    void unaudit(const QString &code, const QString &operMan);
    // What settling a note writes off: its receivable minus the money received so far.
    struct Settlement
    {
        QString billCode;
        QString cusName;
        Decimal writeOff;
    };
    // The audited, unsettled notes among `codes` with what settling each would write off, in the
    // order of `codes`; other notes are left out. A negative write-off is a note paid more than
    // its receivable, which settle() refuses.
    QList<Settlement> settlements(const QStringList &codes);
    // Marks an audited note fully paid: received := receivable, and the money that was still
    // outstanding becomes an audited write-off receipt (WriteOffType) dated today, so that the
    // statements and the receivables agree. With `expectedWriteOff` (what the user was told) a
    // note whose outstanding money changed meanwhile is refused. A note paid more than its
    // receivable is refused: settling it would hide money actually received.
    void settle(const QString &code, const QString &operMan = QString(),
                std::optional<Decimal> expectedWriteOff = std::nullopt);
    // Settles all the notes in one transaction: every one or none.
    void settleAll(const QList<Settlement> &notes, const QString &operMan);
    // The receipts an unaudit of the notes deletes: how many and their money, whatever their
    // state.
    struct ReceiptTotals
    {
        int count = 0;
        Decimal money;
    };
    ReceiptTotals receiptsOf(const QStringList &codes);
    // Marks the note printed; false when there is no such note.
    bool markPrinted(const QString &code);
    // Marks several notes printed, all or none (one print job printed them all); returns how
    // many notes were found.
    int markPrinted(const QStringList &codes);

    // Line amounts: the discounted price is the unit price times the rate, rounded to the price
    // format; the amount is the quantity times that rounded price, rounded to the money format.
    static DeliveryBillLine priced(DeliveryBillLine line, const QString &priceFormat,
                                   const QString &moneyFormat);
    // The other way, from an amount typed by the user: a quantity or rate of 0 counts as 1; the
    // discounted price is amount / quantity and the unit price discounted price / rate, both
    // rounded to the price format.
    static DeliveryBillLine pricedFromAmount(DeliveryBillLine line, const QString &priceFormat);
    // Purchase cost of a line: quantity × purchase price.
    static Decimal costOf(const DeliveryBillLine &line);

    struct Totals
    {
        Decimal billQty;   // sum of quantities, rounded to the quantity format
        Decimal billMoney; // sum of the amounts as shown (each rounded to the money format)
        Decimal ysMoney;   // billMoney − discount, rounded to the money format
    };
    static Totals totals(const QList<DeliveryBillLine> &lines, Decimal yhMoney,
                         const QString &countFormat, const QString &moneyFormat);

private:
    // Throws NoCustomer or UnknownCustomer unless the note names a stored customer.
    static void requireCustomer(DirectTransaction &tr, const DeliveryBill &bill);
    void insertLines(DirectTransaction &tr, const QString &code,
                     const QList<DeliveryBillLine> &lines);
    // The header of `bill` with its totals computed from its lines; throws the reason of check().
    DeliveryBill withTotals(const DeliveryBill &bill);
    void settleLocked(const QString &code, const QString &operMan,
                      std::optional<Decimal> expectedWriteOff);
    // Throws the reason a guarded statement touched no row: the note is gone, or `message`.
    [[noreturn]] void refuse(const QString &code, const QString &message);

    BillConnection m_con;
};
