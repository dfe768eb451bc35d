/*
 * Stores delivery notes (a BUSBILL header with its BUSBILL_2 lines) and moves them from pending
 * through audited to settled, with the money recorded as receipts in SKFKBILL. Saves recompute and
 * check the totals, then write header and lines in one direct transaction; auditing, settling and
 * deleting run through transact(). ISSH marks an audited note and ISOVER a settled one, and these
 * changes test the stored state inside their own transaction. BillConnection may run a change
 * again after a conflict, so the lambdas fetch codes and states afresh and reassign the results
 * they hand out.
 */
#include "DeliveryBillService.h"

#include "AppError.h"
#include "DateFormats.h"
#include "DirectTransaction.h"
#include "FirebirdConnection.h"
#include "NumberLimits.h"
#include "Session.h"
#include "Tdm.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlRecord>

const QString DeliveryBillService::BillType = QStringLiteral("XS");
// audit() picks between this note and the next by its AuditFrom argument, so a receipt shows from
// which place the audit was made.
const QString DeliveryBillService::EntryReceiptNote = QStringLiteral("【开送货单时产生的收款】");
const QString DeliveryBillService::ListReceiptNote = QStringLiteral("【审核送货单时产生的收款】");
// Receipt type of the amount settling gives up; it keeps write-offs apart from the 销售收款 receipts
// that audit() makes for money received.
const QString DeliveryBillService::WriteOffType = QStringLiteral("结算核销");
const QString DeliveryBillService::WriteOffNote = QStringLiteral("【结算时核销的未收金额】");
// Thrown by saveChange() when the note exists and is still pending but its record version is no
// longer the one that was loaded.
const QString DeliveryBillService::ChangedMeanwhile =
    QStringLiteral("该单据已被其他操作员修改，本次修改没有保存。");
const QString DeliveryBillService::NoCustomer = QStringLiteral("请选择客户。");
const QString DeliveryBillService::UnknownCustomer =
    QStringLiteral("客户资料中找不到该单据的客户，请重新选择客户。");

namespace {
// The binding rules of every document statement.
constexpr auto num = &BillConnection::num;
constexpr auto text = &BillConnection::text;
constexpr auto date = &BillConnection::date;
// Used where a statement found no row for the code, as opposed to a row in the wrong state.
const QString NoBill = QStringLiteral("单据不存在，原因：没保存或已被删除。");

QString nowText()
{
    return DateTimeText(QDateTime::currentDateTime());
}

// A NULL or unreadable number becomes zero, so the arithmetic on loaded notes needs no null
// handling.
Decimal dec(const QSqlQuery &q, const char *field)
{
    return Decimal::fromVariant(q.value(QString::fromLatin1(field))).value_or(Decimal());
}

// NULL gives an empty text, and surrounding blanks are cut, so codes compare equal to the trimmed
// codes the methods here search with.
QString str(const QSqlQuery &q, const char *field)
{
    return q.value(QString::fromLatin1(field)).toString().trimmed();
}
} // namespace

DeliveryBillService::DeliveryBillService(Tdm &dm, const QString &connectionName)
    : m_con(dm, connectionName)
{}

// Gives nullopt for an unknown code. The header is read first, then the lines by the code as
// stored.
std::optional<DeliveryBill> DeliveryBillService::load(const QString &code)
{
    // The record version is a pseudo-column that * leaves out, so it is selected by name and given
    // an alias to read it by.
    QSqlQuery q =
        m_con.exec(QStringLiteral("SELECT FIRST 1 B.*, B.RDB$RECORD_VERSION AS RECVERSION "
                                  "FROM BUSBILL B WHERE B.BILLCODE=?"),
                   {code.trimmed()});
    if (!q.next())
        return std::nullopt;
    DeliveryBill b;
    b.billCode = str(q, "BILLCODE");
    b.dDate = q.value(QStringLiteral("DDATE")).toDate();
    b.myBillCode = str(q, "MYBILLCODE");
    b.billMan = str(q, "BILLMAN");
    b.cusCode = str(q, "CUSCODE");
    b.cusName = str(q, "CUSNAME");
    b.cusAddr = str(q, "CUSADDR");
    b.cusPhone = str(q, "CUSPHONE");
    b.cusMan = str(q, "CUSMAN");
    b.dBillCode = str(q, "DBILLCODE");
    b.fpCode = str(q, "FPCODE");
    b.moneyType = str(q, "MONEYTYPE");
    b.shType = str(q, "SHTYPE");
    b.carNo = str(q, "CARNO");
    b.billNote = str(q, "BILLNOTE");
    b.billMoney = dec(q, "BILLMONEY");
    b.billQty = dec(q, "BILLQTY");
    b.yhMoney = dec(q, "YHMONEY");
    b.ysMoney = dec(q, "YSMONEY");
    b.getedMoney = dec(q, "GETEDMONEY");
    b.wlMoney = dec(q, "WLMONEY");
    b.operMan = str(q, "OPERMAN");
    b.isSh = q.value(QStringLiteral("ISSH")).toBool();
    b.isOver = q.value(QStringLiteral("ISOVER")).toBool();
    b.isPrint = q.value(QStringLiteral("ISPRINT")).toBool();
    b.shMan = str(q, "SHMAN");
    b.billType = str(q, "BILLTYPE");
    b.inputDate = str(q, "INPUTDATE");
    b.lastDate = str(q, "LASTDATE");
    // Goes back unchanged with the edited note: saveChange() compares it with the row to notice a
    // change made since this read.
    b.recordVersion = q.value(QStringLiteral("RECVERSION")).toLongLong();

    QSqlQuery l = linesQuery(b.billCode);
    while (l.next()) {
        DeliveryBillLine line;
        line.sh = l.value(QStringLiteral("SH")).toInt();
        line.spCode = str(l, "SPCODE");
        line.spName = str(l, "SPNAME");
        line.spKg = str(l, "SPKG");
        line.spDw = str(l, "SPDW");
        line.spSn = str(l, "SPSN");
        line.spPinpai = str(l, "SPPINPAI");
        line.spColor = str(l, "SPCOLOR");
        line.spPrice = dec(l, "SPPRICE");
        line.spQty = dec(l, "SPQTY");
        line.jk = dec(l, "JK");
        line.jkPrice = dec(l, "JKPRICE");
        line.spMoney = dec(l, "SPMONEY");
        line.spNote = str(l, "SPNOTE");
        line.spInPrice = dec(l, "SPINPRICE");
        line.spInMoney = dec(l, "SPINMONEY");
        b.lines.append(line);
    }
    return b;
}

QSqlQuery DeliveryBillService::headerQuery(const QString &code)
{
    return m_con.exec(QStringLiteral("SELECT * FROM BUSBILL WHERE BILLCODE=?"), {code.trimmed()});
}

// The order by SH gives the lines back in the sequence they were numbered in when saved.
QSqlQuery DeliveryBillService::linesQuery(const QString &code)
{
    return m_con.exec(QStringLiteral("SELECT * FROM BUSBILL_2 WHERE BILLCODE=? ORDER BY SH ASC"),
                      {code.trimmed()});
}

// Runs inside the caller's transaction, after the header is written. Refusing an empty list here
// therefore also undoes the header and, in saveChange(), the deletion of the old lines.
void DeliveryBillService::insertLines(DirectTransaction &tr, const QString &code,
                                      const QList<DeliveryBillLine> &lines)
{
    if (lines.isEmpty())
        throw AppError(QStringLiteral("表格中的商品资料填写不完整。如：数量、单价等商品信息"));
    // The order must match the values appended per row below: they are paired by position, so a
    // new column has to be added at the same place in both lists.
    static const QStringList columns = {
        QStringLiteral("BILLCODE"),  QStringLiteral("SPCODE"),  QStringLiteral("SPNAME"),
        QStringLiteral("SPKG"),      QStringLiteral("SPDW"),    QStringLiteral("SPSN"),
        QStringLiteral("SPPINPAI"),  QStringLiteral("SPCOLOR"), QStringLiteral("SPPRICE"),
        QStringLiteral("SPQTY"),     QStringLiteral("JK"),      QStringLiteral("JKPRICE"),
        QStringLiteral("SPMONEY"),   QStringLiteral("SPNOTE"),  QStringLiteral("SPINPRICE"),
        QStringLiteral("SPINMONEY"), QStringLiteral("SH")};
    QList<QVariantList> rows;
    rows.reserve(lines.size());
    // The cost amount is worked out again by costOf() from quantity and cost price; the line's own
    // spInMoney is not what gets stored.
    for (const DeliveryBillLine &l : lines)
        rows.append({QVariant(code), text(l.spCode), text(l.spName), text(l.spKg), text(l.spDw),
                     text(l.spSn), text(l.spPinpai), text(l.spColor), num(l.spPrice), num(l.spQty),
                     num(l.jk), num(l.jkPrice), num(l.spMoney), text(l.spNote), num(l.spInPrice),
                     num(costOf(l)), QVariant(l.sh)});
    // Every row is inserted or the statement fails, which rolls the whole note back.
    tr.insertRows(QStringLiteral("BUSBILL_2"), columns, rows);
}

// Returns the first problem as a message for the operator, or an empty text when the note may be
// stored. It expects billMoney to be computed already, which is why withTotals() calls it after
// filling in the totals.
QString DeliveryBillService::check(const DeliveryBill &bill, const QString &moneyFormat)
{
    using NumberLimits::within;
    // Gives only the second half of the message; the loop over the lines puts the row number and
    // product name in front.
    const auto lineProblem = [](const DeliveryBillLine &l) -> QString {
        struct Field
        {
            const char *caption;
            Decimal value;
            Decimal limit;
        };
        // The order decides which problem is reported when a line has several. The discount is a
        // factor on the price, and it shares the quantity limit.
        const Field fields[] = {{"数量", l.spQty, NumberLimits::MaxQuantity},
                                {"单价", l.spPrice, NumberLimits::MaxPrice},
                                {"折扣", l.jk, NumberLimits::MaxQuantity},
                                {"折后价", l.jkPrice, NumberLimits::MaxPrice},
                                {"金额", l.spMoney, NumberLimits::MaxAmount}};
        for (const Field &f : fields) {
            const QString caption = QString::fromUtf8(f.caption);
            // Negative values are turned away first, so the range message is left for values that
            // are too large.
            if (f.value < Decimal())
                return caption + QStringLiteral("不能为负数。");
            if (!within(f.value, f.limit))
                return caption +
                       QStringLiteral("超出允许的范围（最大 %1）。").arg(f.limit.toString());
        }
        return QString();
    };
    for (const DeliveryBillLine &l : bill.lines) {
        const QString problem = lineProblem(l);
        if (!problem.isEmpty())
            return QStringLiteral("第 %1 行商品（%2）的").arg(l.sh).arg(l.spName.trimmed()) +
                   problem;
    }
    struct Field
    {
        const char *caption;
        Decimal value;
    };
    const Field header[] = {
        {"优惠金额", bill.yhMoney}, {"收款金额", bill.getedMoney}, {"运输费用", bill.wlMoney}};
    for (const Field &f : header) {
        const QString caption = QString::fromUtf8(f.caption);
        if (f.value < Decimal())
            return caption + QStringLiteral("不能为负数。");
        if (!within(f.value, NumberLimits::MaxAmount))
            return caption + QStringLiteral("超出允许的范围（最大 %1）。")
                                 .arg(NumberLimits::MaxAmount.format(QStringLiteral("0.00")));
    }
    // A discount equal to the total is allowed and leaves a receivable of zero: with a total of
    // 100.00, a discount of 100.00 passes and 100.01 is refused.
    if (bill.yhMoney > bill.billMoney)
        return QStringLiteral(
                   "优惠金额 %1 大于合计金额 %2，\n应收金额不能为负数，请重新输入优惠金额。")
            .arg(bill.yhMoney.format(moneyFormat), bill.billMoney.format(moneyFormat));
    return QString();
}

// Works on a copy and replaces quantity, amount and receivable with values computed from the
// lines, so totals set by the caller are not relied on. Both saves call it before opening their
// transaction, so a note that fails the check never reaches the database.
DeliveryBill DeliveryBillService::withTotals(const DeliveryBill &bill)
{
    const Session &session = m_con.dm().session();
    DeliveryBill b = bill;
    Totals t;
    try {
        // Rounding follows the session's number formats, the same ones priced() is meant to be
        // given for the lines.
        t = totals(b.lines, b.yhMoney, session.CountSet, session.MoneySet);
    } catch (const AppError &) {
        // A sum too large for Decimal surfaces here as an AppError; it is replaced by a message
        // that tells the operator what to look at.
        throw AppError(QStringLiteral("单据合计超出允许的范围，请检查数量和金额。"));
    }
    b.billQty = t.billQty;
    b.billMoney = t.billMoney;
    b.ysMoney = t.ysMoney;
    const QString problem = check(b, session.MoneySet);
    if (!problem.isEmpty())
        throw AppError(problem);
    return b;
}

// Reads through the save's own transaction. Both saves call it for SaveFrom::Entry only; notes
// saved from elsewhere keep their customer unchecked.
void DeliveryBillService::requireCustomer(DirectTransaction &tr, const DeliveryBill &bill)
{
    const QString code = bill.cusCode.trimmed();
    if (code.isEmpty())
        throw AppError(NoCustomer);
    if (tr.firstRow(QStringLiteral("SELECT FIRST 1 CUSCODE FROM ZLCUSTOM WHERE CUSCODE=?"), {code})
            .isEmpty())
        throw AppError(UnknownCustomer);
}

// Returns the code given to the note. The code in the input is ignored, and the note starts
// unaudited, unsettled and unprinted whatever the input's flags say.
QString DeliveryBillService::saveNew(const DeliveryBill &input, SaveFrom from)
{
    const DeliveryBill bill = withTotals(input);
    QString code;
    m_con.transactDirect([&](DirectTransaction &tr) {
        if (from == SaveFrom::Entry)
            requireCustomer(tr, bill);
        // Must stay inside the lambda: when another workstation stores the same code first, the
        // change runs again and has to fetch a new one. The outer variable then holds the code of
        // the run that was committed.
        code = m_con.nextCode(tr, QStringLiteral("BUSBILL"), QStringLiteral("BILLCODE"),
                              QStringLiteral("XS."));
        // Taken once so that the entry date and the last-change date of a new note are identical.
        const QString now = nowText();
        tr.execute(
            QStringLiteral(
                "INSERT INTO BUSBILL (BILLCODE, DDATE, BILLMAN, CUSCODE, CUSNAME, CUSADDR, "
                "CUSPHONE, CUSMAN, DBILLCODE, BILLMONEY, BILLQTY, YHMONEY, YSMONEY, GETEDMONEY, "
                "BILLNOTE, ISSH, ISPRINT, OPERMAN, INPUTDATE, LASTDATE, FPCODE, SHMAN, MONEYTYPE, "
                "SHTYPE, WLMONEY, BILLTYPE, ISOVER, MYBILLCODE, CARNO) VALUES (?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?, ?, ?, ?, FALSE, FALSE, ?, ?, ?, ?, '', ?, ?, ?, ?, FALSE, ?, "
                "?)"),
            {code,
             date(bill.dDate),
             text(bill.billMan),
             text(bill.cusCode),
             text(bill.cusName),
             text(bill.cusAddr),
             text(bill.cusPhone),
             text(bill.cusMan),
             text(bill.dBillCode),
             num(bill.billMoney),
             num(bill.billQty),
             num(bill.yhMoney),
             num(bill.ysMoney),
             num(bill.getedMoney),
             text(bill.billNote),
             text(bill.operMan),
             now,
             now,
             text(bill.fpCode),
             text(bill.moneyType),
             text(bill.shType),
             num(bill.wlMoney),
             BillType,
             text(bill.myBillCode),
             text(bill.carNo)});
        insertLines(tr, code, bill.lines);
    });
    return code;
}

// A note that does not exist gives 0, the value saveChange() takes as "no check".
qint64 DeliveryBillService::recordVersion(const QString &code)
{
    QSqlQuery q =
        m_con.exec(QStringLiteral("SELECT RDB$RECORD_VERSION FROM BUSBILL WHERE BILLCODE=?"),
                   {code.trimmed()});
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Replaces the header and all lines of a pending note and returns its new record version, which
// the caller needs for a further save of the same copy. The version is bound twice: once to test
// for 0, which turns the check off, and once to compare it with the row. If a conflict makes the
// change run again, the other workstation's commit has altered the version, so the second run ends
// in ChangedMeanwhile instead of overwriting that work.
qint64 DeliveryBillService::saveChange(const DeliveryBill &input, SaveFrom from)
{
    const DeliveryBill bill = withTotals(input);
    const QString code = bill.billCode.trimmed();
    qint64 version = 0;
    m_con.transactDirect([&](DirectTransaction &tr) {
        if (from == SaveFrom::Entry)
            requireCustomer(tr, bill);
        // Only a pending note may change; the condition also locks it against other workstations.
        const int n = tr.executeCount(
            QStringLiteral(
                "UPDATE BUSBILL SET DDATE=?, BILLMAN=?, CUSCODE=?, CUSNAME=?, CUSADDR=?, "
                "CUSPHONE=?, CUSMAN=?, DBILLCODE=?, BILLMONEY=?, BILLQTY=?, YHMONEY=?, YSMONEY=?, "
                "GETEDMONEY=?, BILLNOTE=?, OPERMAN=?, LASTDATE=?, FPCODE=?, MONEYTYPE=?, "
                "SHTYPE=?, WLMONEY=?, BILLTYPE=?, MYBILLCODE=?, CARNO=?, ISSH=FALSE, ISOVER=FALSE "
                "WHERE BILLCODE=? AND ISSH IS DISTINCT FROM TRUE "
                "AND (CAST(? AS BIGINT) = 0 OR RDB$RECORD_VERSION = ?)"),
            {date(bill.dDate),
             text(bill.billMan),
             text(bill.cusCode),
             text(bill.cusName),
             text(bill.cusAddr),
             text(bill.cusPhone),
             text(bill.cusMan),
             text(bill.dBillCode),
             num(bill.billMoney),
             num(bill.billQty),
             num(bill.yhMoney),
             num(bill.ysMoney),
             num(bill.getedMoney),
             text(bill.billNote),
             text(bill.operMan),
             nowText(),
             text(bill.fpCode),
             text(bill.moneyType),
             text(bill.shType),
             num(bill.wlMoney),
             BillType,
             text(bill.myBillCode),
             text(bill.carNo),
             code,
             bill.recordVersion,
             bill.recordVersion});
        // The update does not say which of its conditions failed, so the row is read again to
        // choose the message: no row, already audited, or otherwise a different version.
        if (n != 1) {
            const QVariantList state =
                tr.firstRow(QStringLiteral("SELECT ISSH FROM BUSBILL WHERE BILLCODE=?"), {code});
            if (state.isEmpty())
                throw AppError(NoBill);
            if (state.first().toBool())
                throw AppError(QStringLiteral("已审核的单据不能修改，请点击去审后再修改。"));
            throw AppError(ChangedMeanwhile);
        }
        // Lines are replaced as a whole rather than matched one by one, so removed, added and
        // renumbered lines need no separate handling. This comes after the header update, which
        // has already locked the note.
        tr.execute(QStringLiteral("DELETE FROM BUSBILL_2 WHERE BILLCODE=?"), {code});
        insertLines(tr, code, bill.lines);
        // The version this save gave the note, read in its own transaction.
        const QVariantList stored = tr.firstRow(
            QStringLiteral("SELECT RDB$RECORD_VERSION FROM BUSBILL WHERE BILLCODE=?"), {code});
        version = stored.isEmpty() ? 0 : stored.first().toLongLong();
    });
    return version;
}

// Deletes a pending note with its lines. The state is tested in the DELETE itself, so an audit by
// another workstation cannot slip in between a check and the deletion; a NULL in ISSH counts as
// pending.
void DeliveryBillService::remove(const QString &code)
{
    const QString c = code.trimmed();
    m_con.transact([&] {
        const int n = m_con.execCount(
            QStringLiteral("DELETE FROM BUSBILL WHERE BILLCODE=? AND ISSH IS DISTINCT FROM TRUE"),
            {c});
        // refuse() throws on every path, so the lines below are deleted only when the header was.
        if (n != 1)
            refuse(c, QStringLiteral("单据已审核不能删除，请点击去审后再删除。"));
        // A pending note has no receipts: they are made only by audits, and unauditing deletes
        // them.
        m_con.exec(QStringLiteral("DELETE FROM BUSBILL_2 WHERE BILLCODE=?"), {c});
    });
}

// Marks the note audited and, when money was received with it, makes one audited receipt for that
// amount. With a receivable of 100, a received amount of 40 leaves the note unsettled with a
// receipt of 40, while 100 settles it at once. If both are zero it is settled without a receipt.
void DeliveryBillService::audit(const QString &code, const QString &operMan, AuditFrom from)
{
    const QString c = code.trimmed();
    m_con.transact([&] {
        // Only an audit from the entry window checks that at least one line was stored.
        if (from == AuditFrom::Entry &&
            !m_con
                 .exec(QStringLiteral("SELECT FIRST 1 BILLCODE FROM BUSBILL_2 WHERE BILLCODE=?"),
                       {c})
                 .next())
            throw AppError(
                QStringLiteral("单据明细信息保存失败，不能审核，请在单据列表界面删除本单据后"
                               "重新录入"));
        // Settled exactly when received equals receivable, compared on the stored values.
        const int n = m_con.execCount(
            QStringLiteral("UPDATE BUSBILL SET ISSH=TRUE, SHMAN=?, "
                           "ISOVER=(COALESCE(YSMONEY, 0) = COALESCE(GETEDMONEY, 0)) "
                           "WHERE BILLCODE=? AND ISSH IS DISTINCT FROM TRUE"),
            {text(operMan), c});
        if (n != 1)
            refuse(c, QStringLiteral("单据已经处于审核状态，不需执行此操作。"));

        // Read after the update in the same transaction, so the row is already held by this audit
        // and the receipt matches the amount that was compared.
        QSqlQuery q = m_con.exec(QStringLiteral("SELECT GETEDMONEY, DDATE, BILLMAN, CUSCODE, "
                                                "CUSNAME FROM BUSBILL WHERE BILLCODE=?"),
                                 {c});
        if (!q.next())
            throw AppError(NoBill);
        const Decimal geted = dec(q, "GETEDMONEY");
        // Leaves only the lambda: transact() still commits, so the note stays audited, just
        // without a receipt.
        if (geted.isZero())
            return;
        // From the entry window the receipt carries this workstation's current date; from the
        // list, where a note may be audited days later, it carries the note's own date.
        const QDate receiptDate = from == AuditFrom::Entry
                                      ? QDate::currentDate()
                                      : q.value(QStringLiteral("DDATE")).toDate();
        const QString now = nowText();
        // The number comes from the committed codes. If another workstation stores it first, the
        // insert below conflicts and the whole audit runs again with the next number.
        const QString receiptCode = m_con.nextCode(
            QStringLiteral("SKFKBILL"), QStringLiteral("BILLCODE"), QStringLiteral("SK."));
        m_con.exec(
            QStringLiteral("INSERT INTO SKFKBILL (BILLCODE, DDATE, SKMAN, UNITCODE, UNITNAME, "
                           "BILLTYPE, BUSBILLCODE, BILLMONEY, INPUTDATE, LASTDATE, ISSH, "
                           "SHMAN, OPERMAN, BILLNOTE) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, TRUE, ?, ?, ?)"),
            {receiptCode, date(receiptDate), str(q, "BILLMAN"), str(q, "CUSCODE"),
             str(q, "CUSNAME"), QStringLiteral("销售收款"), c, num(geted), now, now, text(operMan),
             text(operMan), from == AuditFrom::Entry ? EntryReceiptNote : ListReceiptNote});
    });
}

// Takes the note back to pending, whether or not it was settled, and records the operator in
// SHMAN. Write-off receipts go too: with a receivable of 100, of which 40 was received and 60
// written off, both receipts are deleted and GETEDMONEY stays 100, so the next audit makes a
// single receipt of 100 and settles the note again.
void DeliveryBillService::unaudit(const QString &code, const QString &operMan)
{
    const QString c = code.trimmed();
    m_con.transact([&] {
        const int n = m_con.execCount(QStringLiteral("UPDATE BUSBILL SET ISSH=FALSE, ISOVER=FALSE, "
                                                     "SHMAN=? WHERE BILLCODE=? AND ISSH=TRUE"),
                                      {text(operMan), c});
        if (n != 1)
            refuse(c, QStringLiteral("单据已经处于未审核状态，不需执行此操作。"));
        // Every receipt of the note goes, whoever made it and whatever its state; the received
        // total stays, so that a new audit makes one receipt for all of it.
        m_con.exec(QStringLiteral("DELETE FROM SKFKBILL WHERE BUSBILLCODE=?"), {c});
    });
}

// Lists what settling would write off, for the operator to confirm before settleAll(). Codes that
// are unknown, unaudited or already settled are left out, so the result can be shorter than the
// input. Nothing is locked here; settleLocked() compares each amount again.
QList<DeliveryBillService::Settlement> DeliveryBillService::settlements(const QStringList &codes)
{
    QList<Settlement> result;
    for (const QString &code : codes) {
        QSqlQuery row = m_con.exec(
            QStringLiteral(
                "SELECT BILLCODE, CUSNAME, COALESCE(YSMONEY, 0) - COALESCE(GETEDMONEY, 0) "
                "FROM BUSBILL WHERE BILLCODE=? AND ISSH=TRUE "
                "AND ISOVER IS DISTINCT FROM TRUE"),
            {code.trimmed()});
        if (row.next())
            result.append({str(row, "BILLCODE"), row.value(1).toString().trimmed(),
                           Decimal::fromVariant(row.value(2)).value_or(Decimal())});
    }
    return result;
}

// Without an expected write-off, whatever is still open at that moment is written off.
void DeliveryBillService::settle(const QString &code, const QString &operMan,
                                 std::optional<Decimal> expectedWriteOff)
{
    m_con.transact([&] { settleLocked(code.trimmed(), operMan, expectedWriteOff); });
}

// One transaction covers the whole list: a single refused note rolls back those settled before it.
// A code listed twice is refused as well, because the second pass finds the note already settled.
void DeliveryBillService::settleAll(const QList<Settlement> &notes, const QString &operMan)
{
    m_con.transact([&] {
        for (const Settlement &s : notes)
            settleLocked(s.billCode.trimmed(), operMan, s.writeOff);
    });
}

// Must be called inside transact(), as the row lock lasts until that transaction ends. Closes the
// note by raising the received total to the receivable and booking the difference as a receipt: a
// receivable of 100 with 40 received gives a write-off receipt of 60.
void DeliveryBillService::settleLocked(const QString &c, const QString &operMan,
                                       std::optional<Decimal> expectedWriteOff)
{
    // The lock keeps receipts of other workstations off the note until the write-off is stored.
    QSqlQuery q = m_con.exec(QStringLiteral("SELECT ISSH, ISOVER, COALESCE(YSMONEY, 0), "
                                            "COALESCE(GETEDMONEY, 0), BILLMAN, CUSCODE, CUSNAME "
                                            "FROM BUSBILL WHERE BILLCODE=? WITH LOCK"),
                             {c});
    if (!q.next())
        throw AppError(NoBill);
    if (!q.value(0).toBool())
        throw AppError(QStringLiteral("当前单据未审核，请审核后再结算。"));
    if (q.value(1).toBool())
        throw AppError(QStringLiteral("当前单据已经结算，不需要再执行此操作。"));
    const Decimal ys = Decimal::fromVariant(q.value(2)).value_or(Decimal());
    const Decimal geted = Decimal::fromVariant(q.value(3)).value_or(Decimal());
    const Decimal writeOff = ys - geted;
    // The operator agreed to a certain amount; if a receipt came in since then, the difference has
    // changed and must be confirmed again.
    if (expectedWriteOff && *expectedWriteOff != writeOff)
        throw AppError(QStringLiteral("单据 %1 的收款已被其他操作员改变，本次结算没有执行，"
                                      "请刷新后重新结算。")
                           .arg(c));
    // More received than receivable would mean a negative receipt and a lowered received total.
    if (writeOff < Decimal())
        throw AppError(QStringLiteral("单据 %1 的已收金额大于应收金额，不能结算。").arg(c));
    m_con.exec(
        QStringLiteral("UPDATE BUSBILL SET GETEDMONEY=YSMONEY, ISOVER=TRUE WHERE BILLCODE=?"), {c});
    // Fully paid already: the note is marked settled and no receipt of zero is written.
    if (writeOff.isZero())
        return;
    const QString now = nowText();
    const QString receiptCode = m_con.nextCode(QStringLiteral("SKFKBILL"),
                                               QStringLiteral("BILLCODE"), QStringLiteral("SK."));
    m_con.exec(QStringLiteral("INSERT INTO SKFKBILL (BILLCODE, DDATE, SKMAN, UNITCODE, UNITNAME, "
                              "BILLTYPE, BUSBILLCODE, BILLMONEY, INPUTDATE, LASTDATE, ISSH, "
                              "SHMAN, OPERMAN, BILLNOTE) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, TRUE, ?, ?, ?)"),
               {receiptCode, date(m_con.dm().today()), str(q, "BILLMAN"), str(q, "CUSCODE"),
                str(q, "CUSNAME"), WriteOffType, c, num(writeOff), now, now, text(operMan),
                text(operMan), WriteOffNote});
}

// Counts and sums the receipts that belong to the given notes, whatever their type or state; these
// are the ones unaudit() would delete. An empty list sends no statement.
DeliveryBillService::ReceiptTotals DeliveryBillService::receiptsOf(const QStringList &codes)
{
    ReceiptTotals totals;
    // In slices: the engine takes at most 1500 values in one IN list.
    constexpr int Slice = 500;
    // 1200 codes, for example, go out as three statements with 500, 500 and 200 values, and their
    // results are added up.
    for (int from = 0; from < codes.size(); from += Slice) {
        const QStringList slice = codes.mid(from, Slice);
        QStringList marks;
        QVariantList values;
        for (const QString &code : slice) {
            marks << QStringLiteral("?");
            values << code.trimmed();
        }
        QSqlQuery q =
            m_con.exec(QStringLiteral("SELECT COUNT(*), SUM(COALESCE(BILLMONEY, 0)) FROM SKFKBILL "
                                      "WHERE BUSBILLCODE IN (") +
                           marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                       values);
        // The sum is NULL when no receipt matches, which counts as zero.
        if (q.next()) {
            totals.count += q.value(0).toInt();
            totals.money += Decimal::fromVariant(q.value(1)).value_or(Decimal());
        }
    }
    return totals;
}

// Works in any state of the note and returns false when the code is unknown. The update gives the
// row a new record version, so a copy loaded earlier has to take over the value from
// recordVersion() before saveChange() accepts it.
bool DeliveryBillService::markPrinted(const QString &code)
{
    return m_con.execCount(QStringLiteral("UPDATE BUSBILL SET ISPRINT=TRUE WHERE BILLCODE=?"),
                           {code.trimmed()}) == 1;
}

int DeliveryBillService::markPrinted(const QStringList &codes)
{
    int marked = 0;
    m_con.transact([&] {
        // Reset on each run: after a conflict the lambda starts over, and counts from the
        // rolled-back run would otherwise be added in.
        marked = 0;
        for (const QString &code : codes)
            marked +=
                m_con.execCount(QStringLiteral("UPDATE BUSBILL SET ISPRINT=TRUE WHERE BILLCODE=?"),
                                {code.trimmed()});
    });
    return marked;
}

// Called when a conditional change touched no row. It separates a note that is gone from one in
// the wrong state, for which the caller supplies the message, and it never returns normally.
void DeliveryBillService::refuse(const QString &code, const QString &message)
{
    if (!m_con.exec(QStringLiteral("SELECT BILLCODE FROM BUSBILL WHERE BILLCODE=?"), {code}).next())
        throw AppError(NoBill);
    throw AppError(message);
}

// The discounted price is rounded first and the amount is built on the rounded price, so quantity
// times the printed price gives the printed amount. With two decimals, 9.99 at a factor of 0.85 is
// 8.4915, hence 8.49, and 100 pieces cost 849.00 rather than 849.15.
DeliveryBillLine DeliveryBillService::priced(DeliveryBillLine line, const QString &priceFormat,
                                             const QString &moneyFormat)
{
    line.jkPrice = (line.spPrice * line.jk).rounded(Decimal::decimalsOfPattern(priceFormat));
    line.spMoney = (line.spQty * line.jkPrice).rounded(Decimal::decimalsOfPattern(moneyFormat));
    return line;
}

// The reverse of priced(): the typed amount is kept and the prices follow from it. With two
// decimals, an amount of 100 for 3 pieces at a factor of 0.5 gives a discounted price of 33.33 and
// a list price of 66.66; the amount stays 100, although 3 times 33.33 is 99.99.
DeliveryBillLine DeliveryBillService::pricedFromAmount(DeliveryBillLine line,
                                                       const QString &priceFormat)
{
    const int priceDecimals = Decimal::decimalsOfPattern(priceFormat);
    // A missing quantity counts as one piece, which also keeps the division below from dividing by
    // zero; the discount factor further down is treated the same way.
    if (line.spQty.isZero())
        line.spQty = Decimal::fromInt(1);
    line.jkPrice = line.spMoney.dividedRounded(line.spQty, priceDecimals);
    if (line.jk.isZero())
        line.jk = Decimal::fromInt(1);
    line.spPrice = line.jkPrice.dividedRounded(line.jk, priceDecimals);
    return line;
}

// Not rounded here: the product goes to the database at full precision.
Decimal DeliveryBillService::costOf(const DeliveryBillLine &line)
{
    return line.spQty * line.spInPrice;
}

// Amounts are rounded line by line before adding, so the total equals the sum of the amounts
// shown: three lines of 1.004 give 3.00 with two decimals, not 3.01. Quantities are added first
// and rounded once. Freight is not part of the receivable, and a discount above the total gives a
// negative one, which check() then refuses.
DeliveryBillService::Totals DeliveryBillService::totals(const QList<DeliveryBillLine> &lines,
                                                        Decimal yhMoney, const QString &countFormat,
                                                        const QString &moneyFormat)
{
    const int moneyDecimals = Decimal::decimalsOfPattern(moneyFormat);
    Totals t;
    for (const DeliveryBillLine &l : lines) {
        t.billQty += l.spQty;
        t.billMoney += l.spMoney.rounded(moneyDecimals);
    }
    t.billQty = t.billQty.rounded(Decimal::decimalsOfPattern(countFormat));
    t.ysMoney = (t.billMoney - yhMoney).rounded(moneyDecimals);
    return t;
}
