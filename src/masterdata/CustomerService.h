#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class Tdm;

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
};

// Reads and writes ZLCUSTOM. Throws AppError with the database's message; shows nothing.
class CustomerService
{
public:
    explicit CustomerService(Tdm &dm) : m_dm(dm) {}

    static QString baseSql() { return QStringLiteral("SELECT * FROM ZLCUSTOM"); }

    std::optional<CustomerRecord> load(const QString &code);
    bool codeExists(const QString &code);
    // A customer named on a delivery-note header is in use (receipts alone do not count).
    bool isUsed(const QString &code);

    // Inserts with zero receivable and payable; stamps the times and the operator.
    void add(const CustomerRecord &record, const QString &operMan);
    // Updates every edited column of the row with that code; the amounts stay as they are.
    void update(const CustomerRecord &record, const QString &operMan);
    void remove(const QString &code);
    // Moves delivery-note headers, receipts and the customer row to the new code, all or nothing.
    void changeCode(const QString &oldCode, const QString &newCode);
    // Pinyin initials of each (code, name) pair, in one transaction.
    void writeInitials(const QList<QPair<QString, QString>> &codesAndNames);

private:
    Tdm &m_dm;
};
