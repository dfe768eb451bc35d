#include "ProductService.h"

#include "AppError.h"
#include "DateFormats.h"
#include "MasterDataService.h"
#include "PinyinInitials.h"
#include "ProductKeywordIndex.h"
#include "Session.h"
#include "Tdm.h"
#include "TextHelpers.h"
#include "Transaction.h"

#include <QDateTime>
#include <QMutex>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Firebird accepts at most 1500 values in one IN list.
constexpr int InListChunk = 1000;
// Up to this many products found by the workstation's copy of the search texts are read by code;
// more are found faster by walking the search table in order.
constexpr int SearchCandidates = 500;

QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

QVariantList asValues(const QStringList &texts)
{
    QVariantList values;
    for (const QString &t : texts)
        values << t;
    return values;
}

QString nowText()
{
    return DateTimeText(QDateTime::currentDateTime());
}

QString text(const QSqlQuery &q, const char *field)
{
    return q.value(QString::fromLatin1(field)).toString().trimmed();
}

} // namespace

ProductService::ProductService(Tdm &dm) : m_dm(dm) {}

namespace {

// Set when an account set's search table is filled and kept by its trigger; it never goes away.
bool searchTableReady(Tdm &dm)
{
    static QMutex mutex;
    static QSet<QString> ready;
    const QString database = dm.database().databaseName();
    {
        QMutexLocker lock(&mutex);
        if (ready.contains(database))
            return true;
    }
    try {
        QSqlQuery q = dm.exec(QStringLiteral("SELECT COUNT(*) FROM SCHEMA_STEPS WHERE NAME = ?"),
                              {QStringLiteral("PRODUCT_KEYWORD_SEARCH")});
        if (!q.next() || q.value(0).toInt() == 0)
            return false;
    } catch (const AppError &) {
        return false; // an account set that could not be brought up to date
    }
    QMutexLocker lock(&mutex);
    ready.insert(database);
    return true;
}

// No column is wider than 1000 characters, so a longer keyword matches nothing; cut to one
// character more it still matches nothing and fits the statement's parameter.
QString searchKey(const QString &keyword)
{
    return keyword.trimmed().left(1001);
}

} // namespace

ProductService::KeywordTerm ProductService::keywordScan(const QString &keyword)
{
    const QString key = searchKey(keyword);
    if (key.isEmpty())
        return {};
    // CONTAINING folds the letter case itself and knows no wildcards.
    static const QStringList columns{QStringLiteral("SPCODE"),   QStringLiteral("SPNAME"),
                                     QStringLiteral("SPKG"),     QStringLiteral("SPSN"),
                                     QStringLiteral("IMCODE"),   QStringLiteral("SPNOTE"),
                                     QStringLiteral("SPPINPAI"), QStringLiteral("SPCOLOR")};
    KeywordTerm term;
    QStringList tests;
    for (const QString &column : columns) {
        tests << column + QStringLiteral(" CONTAINING CAST(? AS VARCHAR(1001))");
        term.values << key;
    }
    term.sql = listBaseSql() + QStringLiteral(" WHERE SpState=TRUE AND (") +
               tests.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return term;
}

ProductService::KeywordTerm ProductService::keywordSearch(Tdm &dm, const QString &keyword)
{
    const QString key = searchKey(keyword);
    if (key.isEmpty())
        return {};
    if (!searchTableReady(dm))
        return keywordScan(key);
    // The search texts are upper-cased by the engine's UPPER and compared as bytes: the same
    // matches as CONTAINING over the columns. The keyword is upper-cased by the same UPPER once
    // here, not once for every row. Few matches are found in the workstation's copy of the texts
    // and read by code; many by walking the search table in the products' order, which reaches
    // the first page after a few rows. Either way the products are read for the page only.
    QByteArray upperKey;
    try {
        QSqlQuery q = dm.exec(QStringLiteral("SELECT CAST(UPPER(CAST(? AS VARCHAR(1001))) AS "
                                             "VARCHAR(4004) CHARACTER SET OCTETS) FROM "
                                             "RDB$DATABASE"),
                              {key});
        if (!q.next())
            return keywordScan(key);
        upperKey = q.value(0).toByteArray();
    } catch (const AppError &) {
        return keywordScan(key); // the search still works, only slower
    }
    static const QString match =
        QStringLiteral("S.SPSTATE = TRUE AND (S.TXT CONTAINING %1 OR S.LONGTXT CONTAINING %1)")
            .arg(QStringLiteral("CAST(? AS VARCHAR(4004) CHARACTER SET OCTETS)"));
    static const QString page = QStringLiteral(
        "SELECT P.* FROM (SELECT S.SPCODE, S.POS FROM ZLSPSEARCH S WHERE %1 ORDER BY %2) M "
        "JOIN ZLSPINFO P ON P.SPCODE = M.SPCODE WHERE P.SpState=TRUE");
    KeywordTerm term;
    std::optional<ProductKeywordIndex::Candidates> found;
    try {
        found = ProductKeywordIndex::find(dm, upperKey, SearchCandidates);
    } catch (const AppError &) {
        // The statement below finds the same rows by itself.
    }
    if (found) {
        // The products the workstation's copy found and every row written since the copy's
        // horizon, each checked against the keyword; sorted here, as they are few.
        QStringList marks;
        for (const QString &code : found->codes) {
            marks << QStringLiteral("?");
            term.values << code;
        }
        term.values << found->horizon << upperKey << upperKey;
        const QString rows = marks.isEmpty() ? QStringLiteral("S.TXN >= ?")
                                             : QStringLiteral("(S.SPCODE IN (%1) OR S.TXN >= ?)")
                                                   .arg(marks.join(QLatin1Char(',')));
        term.sql = page.arg(rows + QStringLiteral(" AND ") + match, QStringLiteral("S.POS + 0"));
        return term;
    }
    // Many products match: walking the place index reaches the first page after a few rows.
    term.sql = page.arg(match, QStringLiteral("S.POS"));
    term.values = {upperKey, upperKey};
    return term;
}

QString ProductService::listSql(const QString &currentSql, const QString &condition,
                                bool hideDisabled)
{
    QString where = condition.trimmed().isEmpty() ? QStringLiteral(" WHERE 1=1 ") : condition;
    if (hideDisabled)
        where += QStringLiteral(" AND SpState=true ");
    const QString base = currentSql.trimmed().isEmpty() ? listBaseSql() : currentSql;
    return StripWhereClause(base) + where + QStringLiteral(" ORDER BY SPCODE ASC");
}

std::optional<ProductRecord> ProductService::load(const QString &code)
{
    QSqlQuery q =
        m_dm.exec(QStringLiteral("SELECT P.*, P.RDB$RECORD_VERSION AS RECVERSION FROM ZLSPINFO P "
                                 "WHERE P.SPCODE=?"),
                  {code.trimmed()});
    if (!q.next())
        return std::nullopt;
    ProductRecord p;
    p.SpCode = text(q, "SPCODE");
    p.SpName = text(q, "SPNAME");
    p.SpKg = text(q, "SPKG");
    p.SpPinPai = text(q, "SPPINPAI");
    p.SpColor = text(q, "SPCOLOR");
    p.SpSn = text(q, "SPSN");
    p.CLASSID = q.value(QStringLiteral("CLASSID")).toInt();
    p.SpDw = text(q, "SPDW");
    p.SpInPrice = Decimal::fromVariant(q.value(QStringLiteral("SPINPRICE"))).value_or(Decimal());
    p.SpOutPrice = Decimal::fromVariant(q.value(QStringLiteral("SPOUTPRICE"))).value_or(Decimal());
    p.SPFIELD1 = text(q, "SPFIELD1");
    p.SPFIELD2 = text(q, "SPFIELD2");
    p.SpNote = text(q, "SPNOTE");
    p.SpState = q.value(QStringLiteral("SPSTATE")).toBool();
    p.IMCode = text(q, "IMCODE");
    p.version = q.value(QStringLiteral("RECVERSION")).toLongLong();
    return p;
}

void ProductService::insert(const ProductRecord &p)
{
    const QString now = nowText();
    m_dm.exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPPINPAI, SPCOLOR, SPSN, "
                             "CLASSID, SPDW, SPINPRICE, SPOUTPRICE, SPFIELD1, SPFIELD2, SPNOTE, "
                             "SPSTATE, IMCODE, INPUTDATE, LASTDATE, OPERMAN, SPLOW, SPHI) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
              {p.SpCode, p.SpName, p.SpKg, p.SpPinPai, p.SpColor, p.SpSn, p.CLASSID, p.SpDw,
               p.SpInPrice.toString(), p.SpOutPrice.toString(), p.SPFIELD1, p.SPFIELD2, p.SpNote,
               p.SpState, p.IMCode, now, now, m_dm.session().CurrentUserName});
}

void ProductService::update(const ProductRecord &p)
{
    const QSqlQuery q = m_dm.exec(
        QStringLiteral("UPDATE ZLSPINFO SET SPNAME=?, SPKG=?, SPPINPAI=?, SPCOLOR=?, "
                       "SPSN=?, CLASSID=?, SPDW=?, SPINPRICE=?, SPOUTPRICE=?, SPFIELD1=?, "
                       "SPFIELD2=?, SPNOTE=?, SPSTATE=?, IMCODE=?, LASTDATE=?, OPERMAN=? "
                       "WHERE SPCODE=?") +
            MasterDataService::versionCondition(),
        {p.SpName, p.SpKg, p.SpPinPai, p.SpColor, p.SpSn, p.CLASSID, p.SpDw, p.SpInPrice.toString(),
         p.SpOutPrice.toString(), p.SPFIELD1, p.SPFIELD2, p.SpNote, p.SpState, p.IMCode, nowText(),
         m_dm.session().CurrentUserName, p.SpCode, p.version, p.version});
    MasterDataService::checkOneRow(q, q.numRowsAffected() == 1 || codeExists(p.SpCode));
}

const QString ProductService::NoCategory = QStringLiteral("该商品所属类别不能为空。");

void ProductService::saveNew(const ProductRecord &product)
{
    Transaction tr(m_dm.database());
    MasterDataService::requireCategory(m_dm, QStringLiteral("ZLSPCLASS"), product.CLASSID,
                                       NoCategory);
    insert(product);
    tr.commit();
}

void ProductService::saveChange(const ProductRecord &product)
{
    Transaction tr(m_dm.database());
    MasterDataService::requireCategory(m_dm, QStringLiteral("ZLSPCLASS"), product.CLASSID,
                                       NoCategory);
    update(product);
    tr.commit();
}

bool ProductService::codeExists(const QString &code)
{
    return m_dm.HaveValue(QStringLiteral("ZLSPINFO"), QStringLiteral("SPCODE"), code);
}

bool ProductService::nameExists(const QString &name)
{
    return m_dm.HaveValue(QStringLiteral("ZLSPINFO"), QStringLiteral("SPNAME"), name);
}

bool ProductService::modelExists(const QString &model)
{
    return m_dm.HaveValue(QStringLiteral("ZLSPINFO"), QStringLiteral("SPKG"), model);
}

bool ProductService::usedInBills(const QStringList &codes)
{
    for (int from = 0; from < codes.size(); from += InListChunk) {
        const QStringList part = codes.mid(from, InListChunk);
        QSqlQuery q =
            m_dm.exec(QStringLiteral("SELECT FIRST 1 SPCODE FROM BUSBILL_2 WHERE SPCODE IN (%1)")
                          .arg(placeholders(int(part.size()))),
                      asValues(part));
        if (q.next())
            return true;
    }
    return false;
}

void ProductService::remove(const QStringList &codes)
{
    if (codes.isEmpty())
        return;
    Transaction tr(m_dm.database());
    // Checked again inside the transaction: a note saved meanwhile still protects its products.
    if (usedInBills(codes))
        throw AppError(QStringLiteral("所选商品已经在单据中录入使用，不能删除"));
    for (int from = 0; from < codes.size(); from += InListChunk) {
        const QStringList part = codes.mid(from, InListChunk);
        m_dm.exec(QStringLiteral("DELETE FROM ZLSPINFO WHERE SPCODE IN (%1)")
                      .arg(placeholders(int(part.size()))),
                  asValues(part));
    }
    tr.commit();
}

void ProductService::updateCodes(const QString &statementHead, const QVariant &value,
                                 const QStringList &codes)
{
    if (codes.isEmpty())
        return;
    Transaction tr(m_dm.database());
    for (int from = 0; from < codes.size(); from += InListChunk) {
        const QStringList part = codes.mid(from, InListChunk);
        QVariantList values{value};
        values += asValues(part);
        m_dm.exec(statementHead +
                      QStringLiteral(" WHERE SPCODE IN (%1)").arg(placeholders(int(part.size()))),
                  values);
    }
    tr.commit();
}

void ProductService::updateRows(const QString &statement, const QVariant &value,
                                const QStringList &codes)
{
    if (codes.isEmpty())
        return;
    Transaction tr(m_dm.database());
    for (const QString &code : codes) {
        m_dm.exec(statement, {value, code.trimmed()});
    }
    tr.commit();
}

void ProductService::setStateOfSelection(const QStringList &codes, bool state)
{
    updateCodes(QStringLiteral("UPDATE ZLSPINFO SET SPSTATE=?"), state, codes);
}

void ProductService::setStateOfRows(const QStringList &codes, bool state)
{
    updateRows(QStringLiteral("UPDATE ZLSPINFO SET SPSTATE=? WHERE SPCODE=?"), state, codes);
}

void ProductService::setClassOfSelection(const QStringList &codes, int classId)
{
    updateCodes(QStringLiteral("UPDATE ZLSPINFO SET CLASSID=?"), classId, codes);
}

void ProductService::setClassOfRows(const QStringList &codes, int classId)
{
    updateRows(QStringLiteral("UPDATE ZLSPINFO SET CLASSID=? WHERE SPCODE=?"), classId, codes);
}

void ProductService::fillPinyin(const QStringList &codes, const QStringList &names)
{
    if (codes.isEmpty())
        return;
    Transaction tr(m_dm.database());
    for (int i = 0; i < codes.size(); ++i) {
        m_dm.exec(QStringLiteral("UPDATE ZLSPINFO SET IMCODE=? WHERE SPCODE=?"),
                  {pinyinOf(names.value(i)), codes.at(i).trimmed()});
    }
    tr.commit();
}

void ProductService::changeCode(const QString &oldCode, const QString &newCode)
{
    Transaction tr(m_dm.database());
    // Delivery-note lines refer to the product by its code; their headers do not.
    m_dm.exec(QStringLiteral("UPDATE BUSBILL_2 SET SPCODE=? WHERE SPCODE=?"), {newCode, oldCode});
    const QSqlQuery moved = m_dm.exec(QStringLiteral("UPDATE ZLSPINFO SET SPCODE=? WHERE SPCODE=?"),
                                      {newCode, oldCode});
    // Another workstation deleted or re-coded the product: nothing is moved.
    MasterDataService::checkOneRow(moved, false);
    tr.commit();
}

QString ProductService::pinyinOf(const QString &name)
{
    return PinyinInitials(name, PinyinUnknownAsQuestionMark, 255).trimmed();
}

std::optional<Decimal> ProductService::parsePrice(const QString &text)
{
    if (text.trimmed().isEmpty())
        return Decimal();
    return Decimal::parse(text);
}

QString ProductService::priceText(const QString &storedText, const QString &priceFormat)
{
    return Decimal::parse(storedText).value_or(Decimal()).format(priceFormat);
}
