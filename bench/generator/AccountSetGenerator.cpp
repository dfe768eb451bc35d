/*
 * Runs Firebird EXECUTE BLOCK statements whose loops create the rows inside the engine, so C++
 * supplies only counts and a start date. cachedInstallation returns a folder that is already
 * marked as finished, or else builds one, opens its account set and hands it to generate. generate
 * writes master data, then notes in slices, then deletes some products and refreshes index
 * statistics. The two SQL texts agree by arithmetic instead of lookups: a note rebuilds a
 * product's code, name and price from its number with the master data's formulas, so both must
 * change together.
 */
#include "AccountSetGenerator.h"

#include "AppError.h"
#include "InstallationFiles.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"
#include "Transaction.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// SQL text run as it is (Qt would read the block's ":I" as a placeholder).
void run(Tdm &dm, const QString &sql)
{
    // The text goes straight to exec, without prepare or bound values. The query joins the
    // transaction the caller has open on this connection; a failure throws before the caller
    // reaches its commit.
    QSqlQuery q(dm.database());
    if (!q.exec(sql))
        throw AppError(QString(), q.lastError().text());
}

// Class ids begin at 101, and a product's class is 101 + MOD(I, categories), so each product lands
// in an existing class: with 4 categories the ids are 101 to 104 and product 5 goes to 102. The
// categories count is used twice, as %1, and must not be zero.
QString masterData(const AccountSetGenerator::Size &s)
{
    return QStringLiteral(
               "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
               "WHILE (I <= %1) DO BEGIN "
               "INSERT INTO ZLSPCLASS (ID, PARENTID, CLASSNAME) VALUES (:I + 100, 0, '类别' || :I);"
               " I = I + 1; END "
               "I = 1; WHILE (I <= %2) DO BEGIN "
               "INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPPINPAI, SPCOLOR, SPKG, SPSN, CLASSID, "
               "SPDW, SPINPRICE, SPOUTPRICE, SPSTATE) VALUES ('SP' || LPAD(:I, 5, '0'), "
               "'商品' || :I, '品牌' || MOD(:I, 30), '颜色' || MOD(:I, 7), 'KG-' || MOD(:I, 13), "
               "'69' || LPAD(:I, 11, '0'), 101 + MOD(:I, %1), '个', 7 + MOD(:I, 90), "
               "10 + MOD(:I, 90), TRUE); I = I + 1; END "
               "I = 1; WHILE (I <= %3) DO BEGIN "
               "INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSADDR, CUSPHONE, CUSMAN, CUSSTATE) "
               "VALUES ('KH' || LPAD(:I, 4, '0'), '客户' || :I, '地址' || :I, '1380000' || "
               "LPAD(:I, 4, '0'), '联系人' || :I, TRUE); I = I + 1; END "
               "I = 1; WHILE (I <= %4) DO BEGIN "
               "INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE) VALUES ('YG' || LPAD(:I, 3, "
               "'0'), '员工' || :I, TRUE); I = I + 1; END END")
        .arg(s.categories)
        .arg(s.products)
        .arg(s.customers)
        .arg(s.handlers);
}

// Notes [first, last) with their lines and receipts. State by note number n mod 20: 0
// unaudited; 1-7 audited and unpaid; 8-15 paid; 16-18 partly paid; 19 overpaid.
QString notes(const AccountSetGenerator::Size &s, int first, int last)
{
    // Counted on the calendar, so leap days are included: two years from 2025-01-01 give 730 days.
    const int days = int(s.firstDay.daysTo(s.firstDay.addYears(s.years)));
    // Dates spread the notes evenly by integer division: with 600 notes over 730 days, note 300
    // falls on day 365, 2026-01-01. Later numbers never get earlier dates, and the last note stays
    // inside the period. Amounts build up from the lines, so the header is inserted after them.
    // With 60 products and 4 lines, note 10 sums to 868, loses a discount of 5 and owes 863; its
    // state 10 means paid, so the receipt is 863 too. A receipt is written only when money was
    // taken, and its code is the note's with XS replaced by SK.
    return QStringLiteral(
               "EXECUTE BLOCK AS DECLARE I INTEGER = %1; DECLARE J INTEGER; DECLARE P INTEGER; "
               "DECLARE Q INTEGER; DECLARE D DATE; DECLARE C VARCHAR(60); "
               "DECLARE PR NUMERIC(18,4); DECLARE BM NUMERIC(18,4); DECLARE BQ NUMERIC(18,4); "
               "DECLARE YH NUMERIC(18,4); DECLARE YS NUMERIC(18,4); DECLARE GT NUMERIC(18,4); "
               "DECLARE ST INTEGER; DECLARE K INTEGER; BEGIN "
               "WHILE (I < %2) DO BEGIN "
               "D = DATEADD(DAY, CAST(I AS BIGINT) * %3 / %4, DATE '%5'); "
               "C = 'XS.' || REPLACE(CAST(:D AS VARCHAR(10)), '-', '') || '-' || LPAD(:I, 6, '0'); "
               "BM = 0; BQ = 0; J = 1; "
               "WHILE (J <= %6) DO BEGIN "
               "P = MOD(I * 37 + J * 101, %7) + 1; Q = 1 + MOD(I + J, 9); PR = 10 + MOD(P, 90); "
               "INSERT INTO BUSBILL_2 (BILLCODE, SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, "
               "SPSN, SPPRICE, SPQTY, JK, JKPRICE, SPMONEY, SH, SPNOTE, SPINPRICE, SPINMONEY) "
               "VALUES (:C, 'SP' || LPAD(:P, 5, '0'), IIF(MOD(:I + :J, 97) = 0, '旧名' || :P, "
               "'商品' || :P), 'KG-' || MOD(:P, 13), '个', '品牌' || MOD(:P, 30), "
               "'颜色' || MOD(:P, 7), '69' || LPAD(:P, 11, '0'), :PR, :Q, 1, :PR, :PR * :Q, :J, "
               "'', :PR - 3, IIF(MOD(:I * :J, 113) = 0, NULL, (:PR - 3) * :Q)); "
               "BM = BM + PR * Q; BQ = BQ + Q; J = J + 1; END "
               "YH = IIF(MOD(I, 10) = 0, 5, 0); YS = BM - YH; ST = MOD(I, 20); "
               "GT = CASE WHEN ST <= 7 THEN 0 WHEN ST <= 15 THEN YS WHEN ST <= 18 THEN 50 "
               "ELSE YS + 10 END; K = 1 + MOD(I * 7, %8); "
               "INSERT INTO BUSBILL (BILLCODE, DDATE, BILLMAN, CUSCODE, CUSNAME, CUSADDR, "
               "CUSPHONE, CUSMAN, BILLMONEY, BILLQTY, YHMONEY, YSMONEY, GETEDMONEY, ISSH, "
               "ISPRINT, OPERMAN, INPUTDATE, LASTDATE, SHMAN, MONEYTYPE, SHTYPE, WLMONEY, "
               "BILLTYPE, ISOVER, BILLNOTE) VALUES (:C, :D, IIF(MOD(:I, 211) = 0, '', '员工' || "
               "(1 + MOD(:I, %9))), 'KH' || LPAD(:K, 4, '0'), IIF(MOD(:I, 331) = 0, '客户' || :K "
               "|| '(旧)', '客户' || :K), '地址' || :K, '', '', :BM, :BQ, :YH, :YS, :GT, :ST <> 0, "
               "FALSE, 'admin', '', '', IIF(:ST <> 0, 'admin', ''), IIF(MOD(:I, 3) = 0, '现金', "
               "'月结'), IIF(MOD(:I, 4) = 0, '自提', '送货'), 0, 'XS', :ST >= 8 AND :ST <> 16 AND "
               ":ST <> 17 AND :ST <> 18, ''); "
               "IF (GT > 0) THEN INSERT INTO SKFKBILL (BILLCODE, DDATE, SKMAN, UNITCODE, UNITNAME, "
               "BILLTYPE, BUSBILLCODE, BILLMONEY, ISSH, SHMAN, OPERMAN) VALUES ('SK' || "
               "SUBSTRING(:C FROM 3), :D, '员工1', 'KH' || LPAD(:K, 4, '0'), '客户' || :K, 'SK', "
               ":C, :GT, TRUE, 'admin', 'admin'); "
               "I = I + 1; END END")
        .arg(first)
        .arg(last)
        .arg(days)
        .arg(s.notes)
        .arg(s.firstDay.toString(Qt::ISODate))
        .arg(s.linesPerNote)
        .arg(s.products)
        .arg(s.customers)
        .arg(s.handlers);
}
} // namespace

// The 600 notes make 30 full rounds of the 20 note states and fit in one slice. With only 60
// products, no code reaches 997, so generate deletes none of them.
AccountSetGenerator::Size AccountSetGenerator::Size::small()
{
    Size s;
    s.categories = 4;
    s.products = 60;
    s.customers = 12;
    s.handlers = 4;
    s.notes = 600;
    s.linesPerNote = 4;
    s.years = 2;
    s.firstDay = QDate(2025, 1, 1);
    return s;
}

// Names the cache folder, so a new field in Size that changes the rows must be added here too, or
// two different sets would share a folder. small() gives c4-p60-k12-h4-n600-l4-y2-20250101.
QString AccountSetGenerator::Size::tag() const
{
    return QStringLiteral("c%1-p%2-k%3-h%4-n%5-l%6-y%7-%8")
        .arg(categories)
        .arg(products)
        .arg(customers)
        .arg(handlers)
        .arg(notes)
        .arg(linesPerNote)
        .arg(years)
        .arg(firstDay.toString(QStringLiteral("yyyyMMdd")));
}

// Class ids and codes start from the same numbers in each call, so the account set should not hold
// generated rows already.
void AccountSetGenerator::generate(Tdm &dm, const Size &size)
{
    {
        // The braces end this transaction object before the next one is opened on the same
        // connection.
        Transaction tr(dm.database());
        run(dm, masterData(size));
        tr.commit();
    }
    const int slice = 10000;
    // The upper bound is exclusive and cut to the total: 25,000 notes run as 0 to 9,999, 10,000 to
    // 19,999 and 20,000 to 24,999. A failure leaves the earlier slices committed.
    for (int first = 0; first < size.notes; first += slice) {
        Transaction tr(dm.database());
        run(dm, notes(size, first, qMin(size.notes, first + slice)));
        tr.commit();
    }
    // Products sold and deleted since: their lines stay on the notes.
    {
        Transaction tr(dm.database());
        // Takes the products whose number is a multiple of 997; of 5,000 products these are 997,
        // 1994, 2991, 3988 and 4985. The cast needs digits after SP, which the pattern asks for.
        run(dm, QStringLiteral("DELETE FROM ZLSPINFO WHERE SPCODE SIMILAR TO 'SP[0-9]{5}' AND "
                               "MOD(CAST(SUBSTRING(SPCODE FROM 3) AS INTEGER), 997) = 0"));
        tr.commit();
    }
    // Firebird does not keep index selectivity up to date as rows arrive, and the optimizer plans
    // with the stored figures. After a bulk load they have to be recomputed, or queries could get
    // plans meant for nearly empty tables. The system flag test leaves out the engine's own
    // indexes.
    QSqlQuery indexes(dm.database());
    indexes.exec(QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE "
                                "COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    QStringList names;
    while (indexes.next())
        names << indexes.value(0).toString();
    for (const QString &name : std::as_const(names))
        run(dm, QStringLiteral("SET STATISTICS INDEX ") + name);
}

// The folder is looked up by size alone, so after a change to the SQL above an existing folder is
// still returned until it is deleted.
QString AccountSetGenerator::cachedInstallation(const QString &cacheRoot, const Size &size)
{
    const QString appPath = QDir(cacheRoot).filePath(size.tag()) + QLatin1Char('/');
    const QString marker = appPath + QStringLiteral("generated.ok");
    if (QFile::exists(marker))
        return appPath;
    // Without the marker, anything in the folder is left from a run that did not finish, and the
    // build starts again from nothing.
    QDir(appPath).removeRecursively();
    QDir().mkpath(appPath);
    InstallationFiles::ensure(appPath, QStringLiteral("masterkey"));
    Session session;
    session.AppPath = appPath;
    session.CurrentDBName = InstallationFiles::DefaultAccountSetName;
    Settings settings(appPath);
    {
        // The inner block destroys the Tdm before the marker is written.
        Tdm dm(session, settings);
        if (!dm.DataModuleCreate())
            throw AppError(QStringLiteral("无法打开账套：") + dm.lastError().fullText());
        generate(dm, size);
    }
    // Written last, because its presence alone means the set is complete. Opening for writing
    // creates the file, which stays empty.
    QFile done(marker);
    if (!done.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("无法写入 ") + marker);
    return appPath;
}
