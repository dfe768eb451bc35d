#pragma once

#include "BillConnection.h"
#include "Receipt.h"

#include <optional>

class RecordSetModel;
class Tdm;

// The life cycle of receipts. Auditing a receipt adds its amount to its delivery note's received
// total and settles the note exactly when received equals receivable; unauditing subtracts it
// again. The amount is added in SQL on the stored value, so receipts audited at the same time on
// several workstations all count. Throws AppError with the Chinese message; shows nothing.
class ReceiptService
{
public:
    // Where an audit was asked for: the receipt list, or the receipt entry window (whose messages
    // speak of an unsaved receipt and of a note that cannot be found).
    enum class AuditFrom
    {
        List,
        Entry
    };

    static const QString BillType; // "销售收款"
    // The refusal of a change to a receipt that another workstation changed since it was read.
    static const QString ChangedMeanwhile;

    explicit ReceiptService(Tdm &dm, const QString &connectionName = QString());

    std::optional<Receipt> load(const QString &code);
    // The reason a receipt may not be stored, empty when it may: an amount of 0, a negative one
    // (money is given back by unauditing the receipt, not by a receipt of its own) or one
    // beyond the limit of an amount.
    static QString check(const Receipt &receipt);
    // Stores a new unaudited receipt and returns its new code; a code taken meanwhile by another
    // workstation makes the save take the next one.
    QString saveNew(const Receipt &receipt);
    // Changes an unaudited receipt. A receipt read with a record version is changed only while
    // nobody else changed it since (ChangedMeanwhile). Returns the record version of the stored
    // receipt.
    qint64 saveChange(const Receipt &receipt);
    // The record version of the stored receipt; 0 when it is gone.
    qint64 recordVersion(const QString &code);
    // Deletes an unaudited receipt.
    void remove(const QString &code);
    void audit(const QString &code, const QString &operMan, AuditFrom from = AuditFrom::List);
    void unaudit(const QString &code, const QString &operMan);

    // What a delivery note still awaits: receivable − received; nothing when the note is missing
    // or has no receivable.
    std::optional<Decimal> outstanding(const QString &busBillCode);
    // Every receipt of a delivery note, audited or not, by receipt code.
    void receiptsOfNote(RecordSetModel &model, const QString &busBillCode);

private:
    // Adds `sign` × the receipt's amount to its note and sets the receipt's audit state.
    void post(const QString &code, const QString &operMan, bool audit, AuditFrom from);
    [[noreturn]] void refuse(const QString &code, const QString &message);

    BillConnection m_con;
};
