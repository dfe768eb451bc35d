#pragma once

#include "MasterDataService.h"

#include <QString>
#include <optional>

// One customer (往来单位) as the entry window edits it.
struct CustomerRecord
{
    QString code;
    QString name;
    QString man;
    QString phone;
    QString addr;
    QString fax;
    // Which of a product's three delivery prices this customer's delivery notes propose: empty,
    // "送货单价", "送货单价二" or "送货单价三".
    QString priceSource;
    QString email;
    int classId = 0;
    QString url;
    QString bank;
    QString accNo;
    QString taxNo;
    QString note;
    bool state = true;
    QString imCode;
    qint64 version = 0; // the engine's record version when read; 0: saved without the check
};

// Reads and writes ZLCUSTOM. Throws AppError with the database's message; shows nothing.
class CustomerService : public MasterDataService
{
public:
    explicit CustomerService(Tdm &dm)
        // A customer named on a delivery-note header is in use (receipts alone do not count).
        : MasterDataService(dm, QStringLiteral("ZLCUSTOM"), QStringLiteral("CUSCODE"),
                            QStringLiteral("BUSBILL"), QStringLiteral("CUSCODE"))
    {}

    static QString baseSql() { return QStringLiteral("SELECT * FROM ZLCUSTOM"); }

    std::optional<CustomerRecord> load(const QString &code);

    // Inserts with zero receivable and payable; stamps the times and the operator.
    void add(const CustomerRecord &record, const QString &operMan);
    // Updates every edited column of the row with that code; the amounts stay as they are.
    void update(const CustomerRecord &record, const QString &operMan);
    // What the entry window saves: add or update, refused when the category is blank or gone.
    static const QString NoCategory;
    void saveNew(const CustomerRecord &record, const QString &operMan);
    void saveChange(const CustomerRecord &record, const QString &operMan);
    // Moves delivery-note headers, receipts and the customer row to the new code, all or nothing.
    void changeCode(const QString &oldCode, const QString &newCode);
};
