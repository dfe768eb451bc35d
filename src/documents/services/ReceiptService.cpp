#include "ReceiptService.h"

#include "AppError.h"
#include "DateFormats.h"
#include "DirectTransaction.h"
#include "NumberLimits.h"
#include "RecordSetModel.h"
#include "Tdm.h"

#include <QDateTime>

const QString ReceiptService::BillType = QStringLiteral("销售收款");
const QString ReceiptService::ChangedMeanwhile =
    QStringLiteral("该收款单已被其他操作员修改，本次修改没有保存。");

namespace {
// The binding rules of every document statement.
constexpr auto num = &BillConnection::num;
constexpr auto text = &BillConnection::text;
constexpr auto date = &BillConnection::date;
const QString NoReceipt = QStringLiteral("单据不存在，原因：没保存或已被删除。");

// Reads a column as trimmed text; a NULL column gives an empty string.
QString str(const QSqlQuery &q, const char *field)
{
    return q.value(QString::fromLatin1(field)).toString().trimmed();
}
} // namespace

ReceiptService::ReceiptService(Tdm &dm, const QString &connectionName) : m_con(dm, connectionName)
{}

std::optional<Receipt> ReceiptService::load(const QString &code)
{
    QSqlQuery q =
        m_con.exec(QStringLiteral("SELECT FIRST 1 R.*, R.RDB$RECORD_VERSION AS RECVERSION, ") +
                       BillConnection::exactNumber(QStringLiteral("R.BILLMONEY"),
                                                   QStringLiteral("X_BILLMONEY")) +
                       QStringLiteral(" FROM SKFKBILL R WHERE R.BILLCODE=?"),
                   {code.trimmed()});
    if (!q.next())
        return std::nullopt;
    Receipt r;
    r.billCode = str(q, "BILLCODE");
    r.dDate = q.value(QStringLiteral("DDATE")).toDate();
    r.skMan = str(q, "SKMAN");
    r.unitCode = str(q, "UNITCODE");
    r.unitName = str(q, "UNITNAME");
    r.busBillCode = str(q, "BUSBILLCODE");
    r.billMoney = Decimal::fromVariant(q.value(QStringLiteral("X_BILLMONEY"))).value_or(Decimal());
    r.billNote = str(q, "BILLNOTE");
    r.operMan = str(q, "OPERMAN");
    r.isSh = q.value(QStringLiteral("ISSH")).toBool();
    r.shMan = str(q, "SHMAN");
    r.billType = str(q, "BILLTYPE");
    r.inputDate = str(q, "INPUTDATE");
    r.lastDate = str(q, "LASTDATE");
    r.recordVersion = q.value(QStringLiteral("RECVERSION")).toLongLong();
    return r;
}

QString ReceiptService::check(const Receipt &r)
{
    if (r.billMoney.isZero())
        return QStringLiteral("请正确输入本次收款金额，不能等于0");
    if (r.billMoney < Decimal())
        return QStringLiteral("本次收款金额不能为负数。");
    if (!NumberLimits::within(r.billMoney, NumberLimits::MaxAmount))
        return QStringLiteral("本次收款金额超出允许的范围（最大 %1）。")
            .arg(NumberLimits::MaxAmount.format(QStringLiteral("0.00")));
    return QString();
}

QString ReceiptService::saveNew(const Receipt &r)
{
    if (const QString problem = check(r); !problem.isEmpty())
        throw AppError(problem);
    QString code;
    m_con.transactDirect([&](DirectTransaction &tr) {
        code = m_con.nextCode(tr, QStringLiteral("SKFKBILL"), QStringLiteral("BILLCODE"),
                              QStringLiteral("SK."));
        const QString now = DateTimeText(QDateTime::currentDateTime());
        tr.execute(QStringLiteral("INSERT INTO SKFKBILL (BILLCODE, DDATE, UNITCODE, UNITNAME, "
                                  "SKMAN, BILLMONEY, BUSBILLCODE, BILLNOTE, OPERMAN, SHMAN, "
                                  "INPUTDATE, LASTDATE, ISSH, BILLTYPE) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?, FALSE, ?)"),
                   {code, date(r.dDate), text(r.unitCode), text(r.unitName), text(r.skMan),
                    num(r.billMoney), text(r.busBillCode), text(r.billNote), text(r.operMan), now,
                    now, BillType});
    });
    return code;
}

qint64 ReceiptService::recordVersion(const QString &code)
{
    QSqlQuery q =
        m_con.exec(QStringLiteral("SELECT RDB$RECORD_VERSION FROM SKFKBILL WHERE BILLCODE=?"),
                   {code.trimmed()});
    return q.next() ? q.value(0).toLongLong() : 0;
}

qint64 ReceiptService::saveChange(const Receipt &r)
{
    if (const QString problem = check(r); !problem.isEmpty())
        throw AppError(problem);
    const QString code = r.billCode.trimmed();
    qint64 version = 0;
    m_con.transact([&] {
        // Only an unaudited receipt may change, and only the version that was read; the
        // statement also locks it against other workstations until the commit.
        const int n = m_con.execCount(
            QStringLiteral("UPDATE SKFKBILL SET DDATE=?, UNITCODE=?, UNITNAME=?, SKMAN=?, "
                           "BILLMONEY=?, BUSBILLCODE=?, BILLNOTE=?, OPERMAN=?, LASTDATE=?, "
                           "ISSH=FALSE, BILLTYPE=COALESCE(NULLIF(TRIM(BILLTYPE), ''), ?) "
                           "WHERE BILLCODE=? AND ISSH IS DISTINCT FROM TRUE "
                           "AND (CAST(? AS BIGINT) = 0 OR RDB$RECORD_VERSION = ?)"),
            {date(r.dDate), text(r.unitCode), text(r.unitName), text(r.skMan), num(r.billMoney),
             text(r.busBillCode), text(r.billNote), text(r.operMan),
             DateTimeText(QDateTime::currentDateTime()), BillType, code, r.recordVersion,
             r.recordVersion});
        if (n != 1) {
            QSqlQuery state =
                m_con.exec(QStringLiteral("SELECT ISSH FROM SKFKBILL WHERE BILLCODE=?"), {code});
            if (!state.next())
                throw AppError(NoReceipt);
            if (state.value(0).toBool())
                throw AppError(QStringLiteral("已审核的单据不能修改，请点击去审后再修改。"));
            throw AppError(ChangedMeanwhile);
        }
        QSqlQuery stored = m_con.exec(
            QStringLiteral("SELECT RDB$RECORD_VERSION FROM SKFKBILL WHERE BILLCODE=?"), {code});
        version = stored.next() ? stored.value(0).toLongLong() : 0;
    });
    return version;
}

void ReceiptService::remove(const QString &code)
{
    const QString c = code.trimmed();
    m_con.transact([&] {
        // Same guard as in saveChange: the row is deleted only while it is not audited.
        const int n = m_con.execCount(
            QStringLiteral("DELETE FROM SKFKBILL WHERE BILLCODE=? AND ISSH IS DISTINCT FROM TRUE"),
            {c});
        if (n != 1)
            refuse(c, QStringLiteral("单据已审核不能删除，请点击去审后再删除。"));
    });
}

void ReceiptService::audit(const QString &code, const QString &operMan, AuditFrom from)
{
    post(code.trimmed(), operMan, true, from);
}

void ReceiptService::unaudit(const QString &code, const QString &operMan)
{
    // The last argument only chooses between messages of an audit, so its value has no effect
    // here.
    post(code.trimmed(), operMan, false, AuditFrom::List);
}

void ReceiptService::post(const QString &code, const QString &operMan, bool audit, AuditFrom from)
{
    m_con.transact([&] {
        // Read in this transaction's snapshot, without a lock: the note is locked first, the
        // receipt second, in the order of every other change that touches both (a note's unaudit
        // locks the note and then deletes its receipts). Locking the receipt first made the two
        // wait for each other until the engine's deadlock detection. A receipt changed by
        // another workstation after this snapshot makes its update below conflict, and the
        // change runs again on fresh data.
        QSqlQuery q = m_con.exec(
            QStringLiteral("SELECT BUSBILLCODE, CAST(BILLMONEY AS VARCHAR(24)), ISSH FROM SKFKBILL "
                           "WHERE BILLCODE=?"),
            {code});
        if (!q.next()) {
            throw AppError(
                audit && from == AuditFrom::Entry
                    ? QStringLiteral("单据还没有保存，不能执行审核操作，请录好本张单据信息"
                                     "点保存")
                    : NoReceipt);
        }
        if (q.value(2).toBool() == audit)
            throw AppError(audit ? QStringLiteral("单据已经处于审核状态，不需执行此操作。")
                                 : QStringLiteral("单据已经处于去审状态，不需执行此操作。"));
        const QString busBillCode = q.value(0).toString().trimmed();
        Decimal amount = Decimal::fromVariant(q.value(1)).value_or(Decimal());
        if (!audit)
            amount = -amount;
        // Added on the stored value, and settled from the stored receivable, in one statement.
        // Money is received only on a note in force: a note unaudited meanwhile on another
        // workstation already counts its received total, and its next audit turns all of it into
        // one receipt again.
        const int n = m_con.execCount(
            QStringLiteral("UPDATE BUSBILL SET GETEDMONEY = COALESCE(GETEDMONEY, 0) + ?, "
                           "ISOVER = (COALESCE(YSMONEY, 0) = COALESCE(GETEDMONEY, 0) + ?) "
                           "WHERE BILLCODE=?") +
                (audit ? QStringLiteral(" AND ISSH=TRUE") : QString()),
            {num(amount), num(amount), busBillCode});
        if (n != 1 && audit &&
            m_con
                .exec(QStringLiteral("SELECT BILLCODE FROM BUSBILL WHERE BILLCODE=?"),
                      {busBillCode})
                .next())
            throw AppError(QStringLiteral("关联的送货单未审核，不能审核本收款单。"));
        if (n != 1) {
            if (!audit)
                throw AppError(QStringLiteral("关联的送货单据不存在，去审失败。"));
            throw AppError(from == AuditFrom::Entry
                               ? QStringLiteral("找不到相关联的送货单，本次审核失败。")
                               : QStringLiteral("关联的送货单据已经不存在，审核失败。"));
        }
        // The state read above still holds: a receipt deleted, changed or audited meanwhile by
        // another workstation has conflicted with this update, or (deleted before the note was
        // locked and committed) is no longer there.
        if (m_con.execCount(QStringLiteral("UPDATE SKFKBILL SET ISSH=?, SHMAN=? WHERE BILLCODE=? "
                                           "AND ISSH IS DISTINCT FROM ?"),
                            {audit, text(operMan), code, audit}) != 1)
            throw AppError(NoReceipt);
    });
}

std::optional<Decimal> ReceiptService::outstanding(const QString &busBillCode)
{
    QSqlQuery q = m_con.exec(
        QStringLiteral("SELECT CAST(YSMONEY AS VARCHAR(24)), CAST(GETEDMONEY AS VARCHAR(24)) "
                       "FROM BUSBILL WHERE BILLCODE=?"),
        {busBillCode.trimmed()});
    if (!q.next())
        return std::nullopt;
    return Tdm::CalcNoGet(Decimal::fromVariant(q.value(0)), Decimal::fromVariant(q.value(1)));
}

void ReceiptService::receiptsOfNote(RecordSetModel &model, const QString &busBillCode)
{
    QSqlQuery q =
        m_con.exec(QStringLiteral("SELECT * FROM SKFKBILL WHERE BUSBILLCODE=? ORDER BY BILLCODE"),
                   {busBillCode.trimmed()});
    model.load(q);
}

void ReceiptService::refuse(const QString &code, const QString &message)
{
    // Called with the trimmed code after a guarded statement matched no row. If the receipt still
    // exists, its audit state was the obstacle and the caller's message applies.
    if (!m_con.exec(QStringLiteral("SELECT BILLCODE FROM SKFKBILL WHERE BILLCODE=?"), {code})
             .next())
        throw AppError(NoReceipt);
    throw AppError(message);
}
