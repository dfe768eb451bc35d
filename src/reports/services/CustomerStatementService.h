#pragma once

#include "CustomerStatement.h"

#include <QStringList>
#include <optional>
#include <utility>

class Tdm;

// Customer statements over the audited delivery notes and receipts. A receipt belongs to the
// customer of the note it collects for, so a customer's balance is the outstanding total the
// receivables statistics show for that customer's notes. Everything is read in one snapshot
// transaction with bound values. Throws AppError carrying the database's message; shows nothing.
class CustomerStatementService
{
public:
    explicit CustomerStatementService(Tdm &dm);

    CustomerStatement run(const CustomerStatementFilter &filter);

    // An account set made before statements existed gets their default print templates the first
    // time a statement is printed; one that has any statement template keeps its own. Throws
    // AppError.
    void ensureTemplates();

    // The period shortcuts: "本月", "上月", "本季度", "本年", "自定义" (the last keeps the dates).
    static QStringList periodEntries();
    static std::optional<std::pair<QDate, QDate>> periodOf(const QString &entry,
                                                           const QDate &today);

    // The header a print template receives as "主表" for one customer of a statement: code,
    // name, address, phone, the period and the four totals.
    static RecordSet printHeader(const CustomerStatement &statement, const QString &cusCode,
                                 const QDate &begin, const QDate &end);
    // The rows a print template receives as "从表": the customer's opening row and movements.
    static RecordSet printRows(const CustomerStatement &statement, const QString &cusCode);

private:
    Tdm &m_dm;
};
