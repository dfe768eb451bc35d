/*
 * Builds customer statements from the tables BUSBILL, SKFKBILL and ZLCUSTOM and shapes them for
 * printing. The main run reads opening sums, then the notes and receipts of the period, then
 * customer names, all in one transaction; after the commit it works in memory, sorting each
 * customer's movements and carrying a balance through them. Two helpers cut one customer's header
 * and lines out of a finished statement without touching the database. The rest adds the print
 * templates of the statement kind and turns a period's caption into dates.
 */
#include "CustomerStatementService.h"

#include "AppError.h"
#include "DefaultReports.h"
#include "TBillType.h"
#include "Tdm.h"
#include "Transaction.h"

#include <QMap>
#include <QSqlQuery>
#include <algorithm>

namespace {
// The kind of the receipts by which a settle writes off what a note still owed (the delivery
// notes' service stores them).
const QString WriteOffType = QStringLiteral("结算核销");

// The order must match the Column enum below: rows are filled by index but read by these names in
// the templates, so a field added to one list and not the other shifts the columns after it.
const QStringList RowFields = {
    QStringLiteral("CUSCODE"),  QStringLiteral("CUSNAME"),   QStringLiteral("DDATE"),
    QStringLiteral("BILLKIND"), QStringLiteral("BILLCODE"),  QStringLiteral("BUSBILLCODE"),
    QStringLiteral("BILLNOTE"), QStringLiteral("BILLMONEY"), QStringLiteral("YHMONEY"),
    QStringLiteral("YSMONEY"),  QStringLiteral("SKMONEY"),   QStringLiteral("BALANCE"),
    QStringLiteral("ROWKIND")};

// Indexes into a statement row. ColumnCount stays last because emptyRow takes the width of a row
// from it.
enum Column
{
    ColCusCode,
    ColCusName,
    ColDate,
    ColKind,
    ColBillCode,
    ColBusBillCode,
    ColNote,
    ColBillMoney,
    ColYhMoney,
    ColYsMoney,
    ColSkMoney,
    ColBalance,
    ColRowKind,
    ColumnCount
};

// A null or unreadable amount becomes a default Decimal, so sums can run over cells that were left
// unset, such as the receipt money of a note.
Decimal dec(const QVariant &v)
{
    return Decimal::fromVariant(v).value_or(Decimal());
}

// Keeps the amount as a Decimal inside the variant. The balance loop in run reads these cells back
// through dec, so no step goes through a floating-point number.
QVariant money(const Decimal &d)
{
    return QVariant::fromValue(d);
}

// The conditions every part of a statement shares: audited notes, the customer when one is
// asked for, settled notes left out when they do not count. `b` names BUSBILL.
QString noteCondition(const CustomerStatementFilter &filter, QVariantList &values)
{
    // The text starts with a space and has no leading AND, so the caller's SQL must end in "AND".
    // The customer code is appended to the values, which means the caller puts its date values in
    // the list first and places this text after their placeholders.
    QString sql = QStringLiteral(" b.ISSH=TRUE");
    if (!filter.cusCode.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND b.CUSCODE=?");
        values << filter.cusCode.trimmed();
    }
    // ISOVER may be null. IS DISTINCT FROM TRUE keeps such notes, whereas a plain comparison with
    // TRUE would yield unknown and drop them.
    if (!filter.includeSettled)
        sql += QStringLiteral(" AND b.ISOVER IS DISTINCT FROM TRUE");
    return sql;
}

// A row with every text empty (not null), so templates may compare and join them.
QVector<QVariant> emptyRow()
{
    // Cells not named in the loop (date, money, row kind) stay null until the caller fills them.
    QVector<QVariant> row(ColumnCount);
    for (int c : {ColCusCode, ColCusName, ColKind, ColBillCode, ColBusBillCode, ColNote})
        row[c] = QString();
    return row;
}

// One note or receipt on its way into the statement. Date, kind and code repeat what the row holds
// or will hold, so that sorting need not unpack variants.
struct Movement
{
    QDate date;
    int kind; // CustomerStatement::Note or Receipt: on one day the notes come first
    QString code;
    QVector<QVariant> row;
};
} // namespace

CustomerStatementService::CustomerStatementService(Tdm &dm) : m_dm(dm) {}

CustomerStatement CustomerStatementService::run(const CustomerStatementFilter &filter)
{
    if (!filter.begin.isValid() || !filter.end.isValid())
        throw AppError(QStringLiteral("请选择对账期间。"));
    // Equal dates pass, giving a statement of a single day.
    if (filter.begin > filter.end)
        throw AppError(QStringLiteral("开始日期不能晚于结束日期。"));

    // QMap keeps its keys sorted, and movements.keys() below relies on that to put the accounts in
    // order of customer code.
    QMap<QString, CustomerStatementAccount> accounts;
    QMap<QString, QVector<Movement>> movements;
    // Creates the account on first use, so the two opening queries add to and subtract from the
    // same entry, whichever of them meets the customer first.
    const auto accountOf = [&accounts](const QString &code) -> CustomerStatementAccount & {
        CustomerStatementAccount &a = accounts[code];
        a.cusCode = code;
        return a;
    };

    // One snapshot: a note audited meanwhile on another workstation is either wholly in the
    // statement or wholly out of it.
    Transaction transaction(m_dm.database());

    // Opening balances: notes and receipts dated before the period.
    {
        // Strictly before the begin date here, BETWEEN from the begin date on below: with a period
        // starting 1 March, a note of 28 February goes into the opening and one of 1 March becomes
        // a line, so neither is counted twice.
        QVariantList values{filter.begin};
        const QString where = noteCondition(filter, values);
        // GROUP BY 1 groups by the coalesced code, which merges notes with a null code and those
        // with an empty one. The sum is cast to text so that its digits reach Decimal whatever
        // number type the driver would use.
        QSqlQuery q = m_dm.exec(QStringLiteral("SELECT COALESCE(b.CUSCODE,''), "
                                               "CAST(SUM(COALESCE(b.YSMONEY,0)) AS VARCHAR(24)) "
                                               "FROM BUSBILL b WHERE b.DDATE<? AND") +
                                    where + QStringLiteral(" GROUP BY 1"),
                                values);
        while (q.next())
            accountOf(q.value(0).toString()).opening += dec(q.value(1));
    }
    {
        // The receipt's own date decides, but customer, audit and settled conditions are those of
        // its note. A receipt dated before the period therefore lowers the opening even when its
        // note falls inside the period, and leaving out a settled note leaves out its receipts
        // too.
        QVariantList values{filter.begin};
        const QString where = noteCondition(filter, values);
        QSqlQuery q =
            m_dm.exec(QStringLiteral("SELECT COALESCE(b.CUSCODE,''), "
                                     "CAST(SUM(COALESCE(s.BILLMONEY,0)) AS VARCHAR(24)) "
                                     "FROM SKFKBILL s JOIN BUSBILL b ON b.BILLCODE=s.BUSBILLCODE "
                                     "WHERE s.ISSH=TRUE AND s.DDATE<? AND") +
                          where + QStringLiteral(" GROUP BY 1"),
                      values);
        while (q.next())
            accountOf(q.value(0).toString()).opening -= dec(q.value(1));
    }

    // The notes and receipts of the period. Both statements start with the customer's code and
    // name, the date and the document's code.
    const auto movementOf = [](const QSqlQuery &q, int kind, const QString &caption) {
        // Reads columns 0 to 3 by position, so both SELECT lists must keep these first. The row
        // kind cell is filled later, in the balance loop.
        Movement m;
        m.date = q.value(2).toDate();
        m.kind = kind;
        m.code = q.value(3).toString();
        m.row = emptyRow();
        m.row[ColCusCode] = q.value(0).toString();
        m.row[ColCusName] = q.value(1).toString();
        m.row[ColDate] = m.date;
        m.row[ColKind] = caption;
        m.row[ColBillCode] = m.code;
        return m;
    };
    {
        QVariantList values{filter.begin, filter.end};
        const QString where = noteCondition(filter, values);
        QSqlQuery q = m_dm.exec(
            QStringLiteral(
                "SELECT COALESCE(b.CUSCODE,''), b.CUSNAME, b.DDATE, b.BILLCODE, "
                "b.BILLNOTE, CAST(b.BILLMONEY AS VARCHAR(24)), CAST(b.YHMONEY AS VARCHAR(24)), "
                "CAST(COALESCE(b.YSMONEY,0) AS VARCHAR(24)) "
                "FROM BUSBILL b WHERE b.DDATE BETWEEN ? AND ? AND") +
                where,
            values);
        while (q.next()) {
            Movement m = movementOf(q, CustomerStatement::Note, QStringLiteral("销售送货单"));
            m.row[ColNote] = q.value(4).toString();
            m.row[ColBillMoney] = money(dec(q.value(5)));
            m.row[ColYhMoney] = money(dec(q.value(6)));
            m.row[ColYsMoney] = money(dec(q.value(7)));
            movements[m.row[ColCusCode].toString()].append(m);
        }
    }
    {
        QVariantList values{filter.begin, filter.end};
        const QString where = noteCondition(filter, values);
        QSqlQuery q = m_dm.exec(
            QStringLiteral("SELECT COALESCE(b.CUSCODE,''), b.CUSNAME, s.DDATE, s.BILLCODE, "
                           "s.BUSBILLCODE, s.BILLNOTE, CAST(COALESCE(s.BILLMONEY,0) AS "
                           "VARCHAR(24)), s.BILLTYPE "
                           "FROM SKFKBILL s JOIN BUSBILL b ON b.BILLCODE=s.BUSBILLCODE "
                           "WHERE s.ISSH=TRUE AND s.DDATE BETWEEN ? AND ? AND") +
                where,
            values);
        while (q.next()) {
            // The money a settle wrote off is a line of its own, not money received.
            const bool writeOff = q.value(7).toString().trimmed() == WriteOffType;
            // A write-off keeps the kind Receipt: it fills the same money column and lowers the
            // balance as a payment does. Just its caption differs.
            Movement m = movementOf(q, CustomerStatement::Receipt,
                                    writeOff ? WriteOffType : QStringLiteral("销售收款单"));
            m.row[ColBusBillCode] = q.value(4).toString();
            m.row[ColNote] = q.value(5).toString();
            m.row[ColSkMoney] = money(dec(q.value(6)));
            movements[m.row[ColCusCode].toString()].append(m);
        }
    }

    // The customers on the statement: the one asked for, or those with movements in the period.
    QStringList codes;
    // A customer asked for by code gets a statement even without movements, made of an opening and
    // a closing row. In a statement of all, a customer who has an opening balance but no movement
    // in the period does not appear.
    if (!filter.cusCode.trimmed().isEmpty())
        codes << filter.cusCode.trimmed();
    else
        codes = movements.keys();

    // Names and addresses from the customer records; a customer no longer on file keeps the name
    // written on its latest note.
    QMap<QString, QStringList> onFile;
    {
        // The customer file is short beside the notes: read it whole for a statement of all.
        const bool one = !filter.cusCode.trimmed().isEmpty();
        QSqlQuery q =
            m_dm.exec(QStringLiteral("SELECT CUSCODE, CUSNAME, CUSADDR, CUSPHONE FROM ZLCUSTOM") +
                          (one ? QStringLiteral(" WHERE CUSCODE=?") : QString()),
                      one ? QVariantList{filter.cusCode.trimmed()} : QVariantList{});
        while (q.next())
            onFile.insert(q.value(0).toString(),
                          {q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    }
    QString latestName;
    // Needed when the one customer asked for is not on file. The name found is used further down
    // if there are no movements to take one from; this query looks at notes of any date, audited
    // or not.
    if (!filter.cusCode.trimmed().isEmpty() && !onFile.contains(codes.first())) {
        QSqlQuery q = m_dm.exec(QStringLiteral("SELECT FIRST 1 CUSNAME FROM BUSBILL WHERE "
                                               "CUSCODE=? ORDER BY DDATE DESC, BILLCODE DESC"),
                                {codes.first()});
        if (q.next())
            latestName = q.value(0).toString();
    }
    transaction.commit();

    CustomerStatement statement;
    statement.rows.fields = RowFields;
    for (const QString &code : std::as_const(codes)) {
        // A customer with no documents before the period has no entry in the map; value() then
        // returns a blank account with a default opening, hence the code is set again.
        CustomerStatementAccount account = accounts.value(code);
        account.cusCode = code;
        QVector<Movement> list = movements.value(code);
        // Order is date, then kind, then document code. With an opening of 0, a note of 100 and a
        // receipt of 100 on the same day show balances 100 and 0, not -100 and 0.
        std::stable_sort(list.begin(), list.end(), [](const Movement &a, const Movement &b) {
            if (a.date != b.date)
                return a.date < b.date;
            if (a.kind != b.kind)
                return a.kind < b.kind;
            return a.code < b.code;
        });
        if (onFile.contains(code)) {
            const QStringList &c = onFile[code];
            account.cusName = c.value(0);
            account.cusAddr = c.value(1);
            account.cusPhone = c.value(2);
        } else if (!list.isEmpty()) {
            // The movements are in date order: the last note's name is the latest.
            for (const Movement &m : std::as_const(list))
                account.cusName = m.row[ColCusName].toString();
        } else {
            account.cusName = latestName;
        }

        QVector<QVariant> opening = emptyRow();
        opening[ColCusCode] = code;
        opening[ColCusName] = account.cusName;
        opening[ColDate] = filter.begin;
        opening[ColKind] = QStringLiteral("期初余额");
        opening[ColBalance] = money(account.opening);
        opening[ColRowKind] = int(CustomerStatement::Opening);
        statement.rows.rows.append(opening);

        // Example: opening 100, a note of 50, then a receipt of 120 give balances 150 and 30,
        // debit 50, credit 120 and closing 30. A note has no receipt money and a receipt no
        // receivable, so one of the two amounts comes from an unset cell.
        Decimal balance = account.opening;
        for (Movement &m : list) {
            const Decimal ys = dec(m.row[ColYsMoney]);
            const Decimal sk = dec(m.row[ColSkMoney]);
            account.debit += ys;
            account.credit += sk;
            balance += ys - sk;
            // The statement speaks of the customer under one name.
            m.row[ColCusName] = account.cusName;
            m.row[ColBalance] = money(balance);
            m.row[ColRowKind] = m.kind;
            statement.rows.rows.append(m.row);
        }
        // Taken from the running balance, so the closing row agrees with the last line; without
        // movements it equals the opening.
        account.closing = balance;

        QVector<QVariant> closing = emptyRow();
        closing[ColCusCode] = code;
        closing[ColCusName] = account.cusName;
        closing[ColDate] = filter.end;
        closing[ColKind] = QStringLiteral("期末余额");
        // This row repeats the period's totals in the same columns as the single lines, so adding
        // up a whole column would count them twice.
        closing[ColYsMoney] = money(account.debit);
        closing[ColSkMoney] = money(account.credit);
        closing[ColBalance] = money(account.closing);
        closing[ColRowKind] = int(CustomerStatement::Closing);
        statement.rows.rows.append(closing);

        statement.accounts.append(account);
    }
    return statement;
}

// Returns one row of totals for the customer, or the fields with no row when the customer is not
// on the statement. The dates are passed through as given and should be those the statement was
// run with.
RecordSet CustomerStatementService::printHeader(const CustomerStatement &statement,
                                                const QString &cusCode, const QDate &begin,
                                                const QDate &end)
{
    RecordSet header;
    header.fields = QStringList{QStringLiteral("CUSCODE"),   QStringLiteral("CUSNAME"),
                                QStringLiteral("CUSADDR"),   QStringLiteral("CUSPHONE"),
                                QStringLiteral("BEGINDATE"), QStringLiteral("ENDDATE"),
                                QStringLiteral("OPENING"),   QStringLiteral("DEBIT"),
                                QStringLiteral("CREDIT"),    QStringLiteral("CLOSING")};
    if (const CustomerStatementAccount *a = statement.account(cusCode)) {
        // The values follow the order of the fields above.
        header.rows.append({a->cusCode, a->cusName, a->cusAddr, a->cusPhone, begin, end,
                            money(a->opening), money(a->debit), money(a->credit),
                            money(a->closing)});
    }
    return header;
}

RecordSet CustomerStatementService::printRows(const CustomerStatement &statement,
                                              const QString &cusCode)
{
    RecordSet rows;
    rows.fields = statement.rows.fields;
    for (const QVector<QVariant> &row : statement.rows.rows) {
        // The opening row stays in as the first line. The closing row is dropped, since
        // printHeader already supplies its figures. The code must equal the statement's exactly;
        // it is not trimmed here.
        if (row[ColCusCode].toString() == cusCode &&
            row[ColRowKind].toInt() != CustomerStatement::Closing)
            rows.rows.append(row);
    }
    return rows;
}

void CustomerStatementService::ensureTemplates()
{
    Transaction transaction(m_dm.database());
    // A copied QSqlDatabase refers to the same connection, so the insert belongs to the
    // transaction opened above.
    QSqlDatabase db = m_dm.database();
    DefaultReports::insertMissingKind(db, btCustomerStatement);
    transaction.commit();
}

// These captions are also the keys periodOf compares with, so a change here must be made there
// too.
QStringList CustomerStatementService::periodEntries()
{
    return {QStringLiteral("本月"), QStringLiteral("上月"), QStringLiteral("本季度"),
            QStringLiteral("本年"), QStringLiteral("自定义")};
}

std::optional<std::pair<QDate, QDate>> CustomerStatementService::periodOf(const QString &entry,
                                                                          const QDate &today)
{
    // Month ends are found by stepping to the next month's first day and back one, which copes
    // with any month length: February 2024 ends on the 29th. The previous month also works across
    // a year: from January 2024 it is 1 to 31 December 2023.
    const QDate month(today.year(), today.month(), 1);
    if (entry == QStringLiteral("本月"))
        return std::make_pair(month, month.addMonths(1).addDays(-1));
    if (entry == QStringLiteral("上月"))
        return std::make_pair(month.addMonths(-1), month.addDays(-1));
    if (entry == QStringLiteral("本季度")) {
        // Integer division finds the quarter's first month: for August, (8 - 1) / 3 is 2, and 2 *
        // 3 + 1 gives July, so the period runs from 1 July to 30 September.
        const QDate quarter(today.year(), (today.month() - 1) / 3 * 3 + 1, 1);
        return std::make_pair(quarter, quarter.addMonths(3).addDays(-1));
    }
    if (entry == QStringLiteral("本年"))
        return std::make_pair(QDate(today.year(), 1, 1), QDate(today.year(), 12, 31));
    // The custom entry and unknown texts have no computed period, so a caller must handle the
    // empty result.
    return std::nullopt;
}
