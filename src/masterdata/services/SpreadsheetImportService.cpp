#include "SpreadsheetImportService.h"

#include "AppError.h"
#include "DateFormats.h"
#include "Decimal.h"
#include "DirectTransaction.h"
#include "PinyinInitials.h"
#include "Session.h"
#include "Tdm.h"
#include "WorkbookReader.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {
using Type = ImportField::Type;

// Parameters of the insert that are the same for every row, or derived from a mapped value.
enum Fixed
{
    ClassId = -1,
    State = -2,
    Now = -3,
    Operator = -4,
    Zero = -5,
    Initials = -6,
    Sex = -7
};

struct KindInfo
{
    QString table;
    QList<ImportField> fields;
    QString statement;
    // Per parameter of the statement: the index of a field of `fields`, or a Fixed value.
    QList<int> parameters;
    QString nameMissing;
};

const KindInfo &info(ImportKind kind)
{
    static const KindInfo products{
        QStringLiteral("ZLSPINFO"),
        {{QStringLiteral("SPCODE"), QStringLiteral("商品编码"), QStringLiteral("cbbSpCode"),
          Type::Code},
         {QStringLiteral("SPNAME"), QStringLiteral("商品名称"), QStringLiteral("cbbSpName"),
          Type::Name},
         {QStringLiteral("SPPINPAI"), QStringLiteral("品牌"), QStringLiteral("cbbPinPai"),
          Type::Text, QStringLiteral("品牌名称")},
         {QStringLiteral("SPCOLOR"), QStringLiteral("颜色"), QStringLiteral("cbbColor")},
         {QStringLiteral("SPKG"), QStringLiteral("规格型号"), QStringLiteral("cbbSpKg")},
         {QStringLiteral("SPSN"), QStringLiteral("商品条码"), QStringLiteral("cbbSpSn"), Type::Text,
          QStringLiteral("条形码")},
         {QStringLiteral("SPDW"), QStringLiteral("计量单位"), QStringLiteral("cbbSpDw")},
         {QStringLiteral("SPINPRICE"), QStringLiteral("成本单价"), QStringLiteral("cbbSpInPrice"),
          Type::Price},
         {QStringLiteral("SPOUTPRICE"), QStringLiteral("送货单价"), QStringLiteral("cbbSpOutPrice"),
          Type::Price},
         {QStringLiteral("SPNOTE"), QStringLiteral("备注"), QStringLiteral("cbbSpNote"), Type::Text,
          QStringLiteral("备注说明")},
         {QStringLiteral("SPFIELD1"), QStringLiteral("送货单价二"), QStringLiteral("cbbPrice2"),
          Type::PriceText},
         {QStringLiteral("SPFIELD2"), QStringLiteral("送货单价三"), QStringLiteral("cbbPrice3"),
          Type::PriceText}},
        QStringLiteral("insert into zlspinfo(spcode, spname, sppinpai, spcolor, spkg, spsn,"
                       "classid, spdw, spinprice, spoutprice, spnote, inputdate, lastdate, "
                       "operman, spstate,splow, sphi, imcode, spfield1, spfield2)values(:p1,:p2,"
                       ":p3,:p4,:p5,:p6,:p7,:p8,:p9,:p10,:p11,:p12,:p13,:p14,:p15,:p16,:p17,:p18,"
                       ":p19,:p20)"),
        {0, 1,   2,   3,        4,     5,    ClassId, 6,        7,  8,
         9, Now, Now, Operator, State, Zero, Zero,    Initials, 10, 11},
        QStringLiteral("EXCEL文件中的商品名称字段为空，不能导入。请填好EXCEL列。")};
    static const KindInfo customers{
        QStringLiteral("ZLCUSTOM"),
        {{QStringLiteral("CUSCODE"), QStringLiteral("客户编码"), QStringLiteral("cbbCode"),
          Type::Code},
         {QStringLiteral("CUSNAME"), QStringLiteral("客户名称"), QStringLiteral("cbbName"),
          Type::Name},
         {QStringLiteral("CUSADDR"), QStringLiteral("联系地址"), QStringLiteral("cbbAddr")},
         {QStringLiteral("CUSPHONE"), QStringLiteral("联系电话"), QStringLiteral("cbbPhone")},
         {QStringLiteral("CUSEMAIL"), QStringLiteral("电子邮箱"), QStringLiteral("cbbEmail")},
         {QStringLiteral("CUSURL"), QStringLiteral("网址"), QStringLiteral("cbbURL")},
         {QStringLiteral("CUSFAX"), QStringLiteral("传真"), QStringLiteral("cbbFax")},
         {QStringLiteral("CUSNOTE"), QStringLiteral("备注"), QStringLiteral("cbbNote")},
         {QStringLiteral("CUSBANK"), QStringLiteral("开户行"), QStringLiteral("cbbBank")},
         {QStringLiteral("CUSACCNO"), QStringLiteral("帐号"), QStringLiteral("cbbBankNo")},
         {QStringLiteral("CUSTAXNO"), QStringLiteral("税号"), QStringLiteral("cbbTax")},
         {QStringLiteral("CUSMAN"), QStringLiteral("联系人"), QStringLiteral("cbbMan")}},
        QStringLiteral("insert into zlcustom(cuscode, cusname, cusaddr, cusphone, cusemail,"
                       "cusurl, cusfax, cusnote, cusbank, cusaccno, custaxno, cusstate, "
                       "inputdate, lastdate,operman, ysmoney, yfmoney, classid, cusman, imcode)"
                       "values(:p1,:p2,:p3,:p4,:p5,:p6,:p7,:p8,:p9,:p10,:p11,:p12,:p13,:p14,:p15,"
                       ":p16,:p17,:p18,:p19,:p20)"),
        {0,  1,     2,   3,   4,        5,    6,    7,       8,  9,
         10, State, Now, Now, Operator, Zero, Zero, ClassId, 11, Initials},
        QStringLiteral("EXCEL文件中的客户名称列为空，不能导入。请填好EXCEL的客户名称列。")};
    static const KindInfo employees{
        QStringLiteral("ZLEMPLOYEE"),
        {{QStringLiteral("EMPCODE"), QStringLiteral("工号"), QStringLiteral("cbbCode"), Type::Code},
         {QStringLiteral("EMPNAME"), QStringLiteral("姓名"), QStringLiteral("cbbName"), Type::Name},
         {QStringLiteral("EMPPHONE"), QStringLiteral("联系电话"), QStringLiteral("cbbPhone")},
         {QStringLiteral("EMPADDR"), QStringLiteral("联系地址"), QStringLiteral("cbbAddr")},
         {QStringLiteral("EMPINDATE"), QStringLiteral("入职日期"), QStringLiteral("cbbDate"),
          Type::Date},
         {QStringLiteral("EMPNOTE"), QStringLiteral("备注"), QStringLiteral("cbbNote")}},
        QStringLiteral("insert into zlemployee(empcode, empname, empsex, empphone, empaddr, "
                       "empindate, empnote, empstate, operman, inputdate, lastdate, classid, "
                       "imcode)values(:p1,:p2,:p3,:p4,:p5,:p6,:p7,:p8,:p9,:p10,:p11,:p12,:p13)"),
        {0, 1, Sex, 2, 3, 4, 5, State, Operator, Now, Now, ClassId, Initials},
        QStringLiteral("EXCEL文件中的姓名字段为空，不能导入。请填好EXCEL列。")};
    switch (kind) {
    case ImportKind::Customers:
        return customers;
    case ImportKind::Employees:
        return employees;
    default:
        return products;
    }
}

QString rowSuffix(int row)
{
    return QStringLiteral("（第%1行）").arg(row);
}

// The text of a cell as the user sees it: numbers without a needless exponent or decimals.
QString cellText(const QVariant &cell)
{
    switch (cell.typeId()) {
    case QMetaType::Double:
        return QString::number(cell.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return DateText(cell.toDate());
    case QMetaType::QDateTime:
        return DateTimeText(cell.toDateTime());
    case QMetaType::Bool:
        return cell.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return cell.toString();
    }
}

std::optional<Decimal> cellNumber(const QVariant &cell)
{
    if (cell.typeId() == QMetaType::Double) {
        const double number = cell.toDouble();
        // A price that has at most four decimals (nearly every one) is scaled directly: the
        // product lies so close to a whole number that rounding its exact value to four
        // places cannot give another one. Others are rounded through their exact text.
        const double scaled = number * double(Decimal::Scale);
        if (std::fabs(scaled) < 1e15) {
            const double whole = std::nearbyint(scaled);
            if (std::fabs(scaled - whole) < 1e-3)
                return Decimal::fromRaw(qint64(whole));
        }
        return Decimal::parse(QString::number(number, 'f', Decimal::Places));
    }
    return Decimal::parse(cellText(cell));
}

// The same text as Decimal::toString, without its detours: it is made for every price of every
// row.
QString decimalText(Decimal value)
{
    char buffer[32];
    char *const end = buffer + sizeof buffer;
    char *p = end;
    const qint64 raw = value.raw();
    quint64 magnitude = raw < 0 ? 0 - quint64(raw) : quint64(raw);
    quint64 fraction = magnitude % quint64(Decimal::Scale);
    magnitude /= quint64(Decimal::Scale);
    if (fraction != 0) {
        int digits = Decimal::Places;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        for (; digits > 0; --digits) {
            *--p = char('0' + fraction % 10);
            fraction /= 10;
        }
        *--p = '.';
    }
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (raw < 0)
        *--p = '-';
    return QString::fromLatin1(p, end - p);
}

QDate cellDate(const QVariant &cell)
{
    switch (cell.typeId()) {
    case QMetaType::QDate:
        return cell.toDate();
    case QMetaType::QDateTime:
        return cell.toDateTime().date();
    case QMetaType::Double: {
        // A date in a column without a date format arrives as its serial day number.
        const double serial = cell.toDouble();
        if (serial < 1 || serial >= 2958466)
            return {};
        const qint64 days = qint64(serial);
        return days >= 61 ? QDate(1899, 12, 30).addDays(days) : QDate(1899, 12, 31).addDays(days);
    }
    default:
        break;
    }
    const QString text = cell.toString().trimmed();
    for (const char *format :
         {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyy年M月d日", "yyyyMMdd", "yyyy-M-d H:m:s",
          "yyyy/M/d H:m:s", "yyyy-M-d H:m", "yyyy/M/d H:m"}) {
        const QDateTime parsed = QDateTime::fromString(text, QString::fromLatin1(format));
        if (parsed.isValid())
            return parsed.date();
    }
    return {};
}

// Rows per statement at most: larger blocks were measured to spare nothing more.
constexpr int BlockRows = 64;

bool blank(const QVariant &cell)
{
    switch (cell.typeId()) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::LongLong:
        return false;
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(cell.constData());
        for (const QChar ch : text) {
            if (!ch.isSpace())
                return false;
        }
        return true;
    }
    default:
        return cellText(cell).trimmed().isEmpty();
    }
}

struct CheckedRow
{
    int number = 0;
    QVariantList values; // one per field of the kind, then the pinyin initials
};

// Rows handed from the reading thread to the writing one at a time, and batches that may wait
// between them: the rows of a sheet never sit in memory all at once.
constexpr int BatchRows = 512;
constexpr size_t QueuedBatches = 8;

struct CheckedBatch
{
    explicit CheckedBatch(int valueCount) : longest(valueCount, 0) {}
    std::vector<CheckedRow> rows;
    QList<int> longest; // the longest text of each value of the rows
};

// A bounded queue of checked batches between one reading thread and one writing thread. The
// reader waits while it is full; the writer waits (a while at most) while it is empty. Either
// side can end it: the reader when the sheet is read or has failed, the writer when it needs no
// more rows (a cancellation or leaving by an exception).
class BatchQueue
{
public:
    explicit BatchQueue(size_t capacity) : m_capacity(capacity) {}

    // Reader: false when the writer wants no more rows.
    bool push(CheckedBatch &&batch)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_space.wait(lock, [this] { return m_stopped || m_batches.size() < m_capacity; });
        if (m_stopped)
            return false;
        m_batches.push_back(std::move(batch));
        m_ready.notify_one();
        return true;
    }
    // Reader: no more batches; `failure` is what stopped the reading, if anything did.
    void finish(std::exception_ptr failure) noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failure = std::move(failure);
        m_finished = true;
        m_ready.notify_one();
    }
    bool stopped() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopped;
    }

    enum class Pop
    {
        Batch,
        Waited, // nothing arrived within the time given
        End     // read to the end and every batch taken, or the reading failed
    };
    // Writer.
    Pop pop(CheckedBatch &batch, std::chrono::milliseconds wait)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_ready.wait_for(lock, wait, [this] { return m_finished || !m_batches.empty(); }))
            return Pop::Waited;
        // A failed reading ends the rows at once: the batches before it are never stored.
        if (m_batches.empty() || m_failure)
            return Pop::End;
        batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_space.notify_one();
        return Pop::Batch;
    }
    // Writer: the reader stops at its next row and the batches still queued are dropped.
    void stop() noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_batches.clear();
        m_space.notify_one();
    }
    // Writer, after End: what stopped the reading thread, if anything did.
    std::exception_ptr failure() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failure;
    }

private:
    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_space;
    std::deque<CheckedBatch> m_batches;
    std::exception_ptr m_failure;
    bool m_finished = false;
    bool m_stopped = false;
};
} // namespace

SpreadsheetImportService::SpreadsheetImportService(Tdm &dm) : m_dm(dm) {}

const QList<ImportField> &SpreadsheetImportService::fields(ImportKind kind)
{
    return info(kind).fields;
}

QString SpreadsheetImportService::tableName(ImportKind kind)
{
    return info(kind).table;
}

QString SpreadsheetImportService::columnLetter(int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters;
}

QStringList SpreadsheetImportService::columnNames(const SheetRow &header)
{
    QStringList names;
    for (int column = 0; column < header.cells.size(); ++column) {
        const QString title = cellText(header.cells.at(column)).trimmed();
        names << (title.isEmpty() ? columnLetter(column) : title);
    }
    return names;
}

SpreadsheetImportService::Result SpreadsheetImportService::import(WorkbookReader &reader, int sheet,
                                                                  const Options &options,
                                                                  const Progress &progress)
{
    using Kind = Prompter::MessageKind;
    const KindInfo &kind = info(options.kind);
    const QString codeColumn = kind.fields.at(0).column;

    // The declared widths of the table's text columns: a longer cell is refused by name instead
    // of by the database's message.
    QHash<QString, int> widths;
    {
        QSqlQuery q = m_dm.exec(
            QStringLiteral("SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$CHARACTER_LENGTH FROM "
                           "RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
                           "rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = ?"),
            {kind.table});
        while (q.next()) {
            if (!q.value(1).isNull())
                widths.insert(q.value(0).toString(), q.value(1).toInt());
        }
    }
    QSet<QString> existing; // codes already in the table
    {
        QSqlQuery q = m_dm.exec(QStringLiteral("SELECT %1 FROM %2").arg(codeColumn, kind.table));
        while (q.next())
            existing.insert(q.value(0).toString().trimmed());
    }

    // Where each field comes from and how long it may be, looked up once.
    struct Source
    {
        int column;
        int width;
    };
    QList<Source> sources;
    for (const ImportField &field : kind.fields)
        sources.append({options.columns.value(field.column, -1), widths.value(field.column, 0)});

    const int total = reader.declaredRowCount(sheet);
    const QDate today = m_dm.today();
    // The stamp of every row, to the second as the program writes it everywhere.
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const QString oper = m_dm.session().CurrentUserName;
    const int valueCount = int(kind.fields.size()) + 1; // the fields, then the initials

    // One transaction for the whole sheet: a refusal, a failure or a cancellation found at any
    // row rolls back every row written before it.
    std::optional<DirectTransaction> transaction;
    try {
        transaction.emplace(m_dm.database());
    } catch (const DirectTransaction::Failure &e) {
        throw AppError(e.message(), e.detail());
    }

    // The reading thread: reads and checks the rows (it touches no database) and hands them over
    // in batches while this thread writes the batches before them.
    BatchQueue queue(QueuedBatches);
    std::atomic<int> lastRowRead{0};
    // Hands a checked batch on; false when no more rows are wanted.
    std::function<bool(CheckedBatch &&)> deliver;
    const auto readAndCheck = [&]() {
        try {
            QHash<QString, int> seen; // code -> worksheet row
            seen.reserve(qMax(total, 0));
            bool header = true;
            int headerRow = 0;
            CheckedBatch batch(valueCount);
            reader.readRows(sheet, [&](const SheetRow &row) {
                if (queue.stopped())
                    return false;
                if (header) {
                    header = false;
                    headerRow = row.number;
                    return true;
                }
                // Only a refused row needs its number in words.
                const auto suffix = [&row] { return rowSuffix(row.number); };
                CheckedRow checked;
                checked.number = row.number;
                checked.values.reserve(valueCount);
                for (int f = 0; f < kind.fields.size(); ++f) {
                    const ImportField &field = kind.fields.at(f);
                    const int column = sources.at(f).column;
                    const QVariant cell = column >= 0 ? row.cell(column) : QVariant();
                    if (column >= 0 && !row.formulaColumns.isEmpty() &&
                        row.formulaColumns.contains(column))
                        throw ImportRefusal{Kind::Error,
                                            QStringLiteral("“%1”列的单元格是公式，请先把公式"
                                                           "转换为数值再导入。")
                                                    .arg(field.caption) +
                                                suffix()};
                    switch (field.type) {
                    case Type::Code:
                        if (blank(cell))
                            throw ImportRefusal{
                                Kind::Notice,
                                QStringLiteral("编码列有空值，不能导入，请打开EXCEL文件填写"
                                               "好编码列的内容。") +
                                    suffix()};
                        break;
                    case Type::Name:
                        if (blank(cell))
                            throw ImportRefusal{Kind::Warning, kind.nameMissing + suffix()};
                        break;
                    default:
                        break;
                    }
                    QVariant value;
                    if (field.type == Type::Price || field.type == Type::PriceText) {
                        Decimal number;
                        if (!blank(cell)) {
                            const std::optional<Decimal> parsed = cellNumber(cell);
                            if (!parsed)
                                throw ImportRefusal{
                                    Kind::Error,
                                    QStringLiteral("“%1”列的“%2”不是有效的数字。")
                                            .arg(field.caption, cellText(cell).trimmed().left(50)) +
                                        suffix()};
                            number = *parsed;
                        }
                        value = decimalText(number);
                    } else if (field.type == Type::Date) {
                        QDate date = today;
                        if (!blank(cell)) {
                            date = cellDate(cell);
                            if (!date.isValid())
                                throw ImportRefusal{
                                    Kind::Error,
                                    QStringLiteral("“%1”列的“%2”不是有效的日期。")
                                            .arg(field.caption, cellText(cell).trimmed().left(50)) +
                                        suffix()};
                        }
                        value = date;
                    } else {
                        const QString text = blank(cell) ? QString() : cellText(cell).trimmed();
                        const int width = sources.at(f).width;
                        if (width > 0 && text.size() > width)
                            throw ImportRefusal{
                                Kind::Error,
                                QStringLiteral("“%1”的内容有%2个字符，超过了最多%3个字符"
                                               "的长度。")
                                        .arg(field.caption)
                                        .arg(text.size())
                                        .arg(width) +
                                    suffix()};
                        value = text;
                    }
                    checked.values.append(value);
                }
                checked.values.append(PinyinInitials(checked.values.at(1).toString(),
                                                     PinyinUnknownAsQuestionMark, 255)
                                          .trimmed());
                for (int f = 0; f < checked.values.size(); ++f) {
                    const QVariant &v = checked.values.at(f);
                    if (v.typeId() == QMetaType::QString)
                        batch.longest[f] = qMax(batch.longest[f], int(v.toString().size()));
                }
                const QString code = checked.values.at(0).toString();
                if (existing.contains(code))
                    throw ImportRefusal{Kind::Error,
                                        QStringLiteral("%1“%2”在系统中已经存在，不能重复导入。")
                                                .arg(kind.fields.at(0).caption, code) +
                                            suffix()};
                const int earlier = seen.value(code, 0);
                if (earlier > 0)
                    throw ImportRefusal{Kind::Error,
                                        QStringLiteral("%1“%2”在表格中重复出现（第%3行和第%4行），"
                                                       "编码必须唯一。")
                                            .arg(kind.fields.at(0).caption, code)
                                            .arg(earlier)
                                            .arg(row.number)};
                seen.insert(code, row.number);
                batch.rows.push_back(std::move(checked));
                lastRowRead.store(row.number, std::memory_order_relaxed);
                if (int(batch.rows.size()) == BatchRows) {
                    if (!deliver(std::move(batch)))
                        return false;
                    batch = CheckedBatch(valueCount);
                }
                return true;
            });
            if (queue.stopped()) {
                queue.finish(nullptr);
                return;
            }
            // A merged cell holds its value in its first cell only: the other rows would lose it.
            int mergedRow = 0;
            QString mergedCaption;
            for (const MergedRange &range : reader.mergedRanges()) {
                if (range.lastRow <= headerRow)
                    continue;
                for (int f = 0; f < kind.fields.size(); ++f) {
                    const int column = sources.at(f).column;
                    if (column >= range.firstColumn && column <= range.lastColumn &&
                        (mergedRow == 0 || qMax(range.firstRow, headerRow + 1) < mergedRow)) {
                        mergedRow = qMax(range.firstRow, headerRow + 1);
                        mergedCaption = kind.fields.at(f).caption;
                    }
                }
            }
            if (mergedRow > 0)
                throw ImportRefusal{
                    Kind::Error,
                    QStringLiteral("“%1”列有合并的单元格，请取消合并并填好每一行后再导入。")
                            .arg(mergedCaption) +
                        rowSuffix(mergedRow)};
            if (!batch.rows.empty())
                deliver(std::move(batch));
            queue.finish(nullptr);
        } catch (...) {
            // Nothing leaves the thread: the failure is thrown again by the writing thread.
            queue.finish(std::current_exception());
        }
    };

    // The rows go in by blocks of many rows per statement (an EXECUTE BLOCK), sent straight
    // through the client library: binding them through QtSql costs more than the engine's own
    // insert. A block the database refuses is run again row by row with the table's own
    // statement, so that the refusal names its row.
    const QVariant constant[] = {QVariant(),
                                 QVariant(options.classId),
                                 QVariant(options.state),
                                 QVariant(now),
                                 QVariant(oper),
                                 QVariant(0),
                                 QVariant(),
                                 QVariant(options.sex)};
    const auto rowValue = [&](const CheckedRow &row, int source) {
        if (source >= 0)
            return row.values.at(source);
        if (source == Initials)
            return row.values.at(kind.fields.size());
        return constant[-source];
    };
    QString single = kind.statement;
    single.replace(QRegularExpression(QStringLiteral(":p\\d+")), QStringLiteral("?"));
    const auto insertOne = [&](const CheckedRow &row) {
        QVariantList values;
        values.reserve(kind.parameters.size());
        for (int p = 0; p < kind.parameters.size(); ++p)
            values.append(rowValue(row, kind.parameters.at(p)));
        try {
            transaction->execute(single, values);
        } catch (const DirectTransaction::Failure &e) {
            throw AppError(e.detail() + rowSuffix(row.number));
        }
    };

    // The block: the values that are the same for every row once, then each row's own. Its
    // texts are sized by the first batch, by powers of two; a later batch with a longer text
    // widens them (a second statement), so a sheet nearly always runs one prepared statement.
    const QString columns =
        kind.statement.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
    const QStringList shared{QStringLiteral("N INTEGER = ?"),
                             QStringLiteral("C1 INTEGER = ?"),
                             QStringLiteral("C2 BOOLEAN = ?"),
                             QStringLiteral("C3 TIMESTAMP = ?"),
                             QStringLiteral("C4 VARCHAR(100) CHARACTER SET UTF8 = ?"),
                             QStringLiteral("C5 INTEGER = ?"),
                             QStringLiteral("C6 INTEGER = ?"),
                             QStringLiteral("C7 VARCHAR(200) CHARACTER SET UTF8 = ?")};
    QList<int> textWidths(valueCount, 0);
    QList<QString> rowTypes; // per parameter: its declared type, empty for a shared value
    QString blockStatement;
    int perBlock = 1;
    const auto prepareFor = [&](const QList<int> &longest) {
        bool wider = blockStatement.isEmpty();
        for (int f = 0; f < valueCount && !wider; ++f)
            wider = longest.at(f) > textWidths.at(f);
        if (!wider)
            return;
        for (int f = 0; f < valueCount; ++f) {
            int width = qMax(8, textWidths.at(f));
            while (width < longest.at(f))
                width *= 2;
            textWidths[f] = qMax(qMin(width, 8191), longest.at(f)); // UTF8's longest VARCHAR
        }
        rowTypes.clear();
        int rowBytes = 0;
        for (int p = 0; p < kind.parameters.size(); ++p) {
            const int source = kind.parameters.at(p);
            QString type;
            if (source >= 0 || source == Initials) {
                const int f = source >= 0 ? source : int(kind.fields.size());
                const Type fieldType = source >= 0 ? kind.fields.at(f).type : Type::Text;
                if (fieldType == Type::Price) {
                    type = QStringLiteral("NUMERIC(18,4)");
                    rowBytes += 8;
                } else if (fieldType == Type::Date) {
                    type = QStringLiteral("DATE");
                    rowBytes += 4;
                } else {
                    type = QStringLiteral("VARCHAR(%1) CHARACTER SET UTF8").arg(textWidths.at(f));
                    rowBytes += textWidths.at(f) * 4 + 2;
                }
            }
            rowTypes.append(type);
        }
        // A message of the engine holds at most 64 KB.
        perBlock = qBound(1, 48000 / qMax(1, rowBytes), BlockRows);
        QStringList params = shared;
        QString body;
        for (int r = 0; r < perBlock; ++r) {
            QStringList values;
            for (int p = 0; p < kind.parameters.size(); ++p) {
                const int source = kind.parameters.at(p);
                if (!rowTypes.at(p).isEmpty()) {
                    const QString name = QStringLiteral("R%1_%2").arg(r).arg(p);
                    params << name + QLatin1Char(' ') + rowTypes.at(p) + QStringLiteral(" = ?");
                    values << QStringLiteral(": ") + name;
                } else if (source == Zero) {
                    values << QStringLiteral("0");
                } else {
                    values << QStringLiteral(": C%1").arg(-source);
                }
            }
            // The last block of a batch leaves the rows beyond N unused.
            body += QStringLiteral("IF (N > %1) THEN INSERT INTO %2 (%3) VALUES (%4);\n")
                        .arg(r)
                        .arg(kind.table, columns, values.join(QStringLiteral(", ")));
        }
        blockStatement = QStringLiteral("EXECUTE BLOCK (") + params.join(QStringLiteral(", ")) +
                         QStringLiteral(") AS BEGIN\n") + body + QStringLiteral("END");
    };
    QVariantList values;
    const auto writeBatch = [&](const CheckedBatch &batch) {
        prepareFor(batch.longest);
        const int count = int(batch.rows.size());
        for (int start = 0; start < count; start += perBlock) {
            const int blockRows = qMin(perBlock, count - start);
            values.clear();
            values.append(blockRows);
            for (int c = 1; c <= 7; ++c)
                values.append(constant[c]);
            for (int r = 0; r < perBlock; ++r) {
                for (int p = 0; p < kind.parameters.size(); ++p) {
                    if (!rowTypes.at(p).isEmpty())
                        values.append(r < blockRows ? rowValue(batch.rows[size_t(start + r)],
                                                               kind.parameters.at(p))
                                                    : QVariant());
                }
            }
            try {
                transaction->execute(blockStatement, values);
            } catch (const DirectTransaction::Failure &e) {
                for (int r = 0; r < blockRows; ++r)
                    insertOne(batch.rows[size_t(start + r)]);
                throw AppError(e.detail());
            }
        }
    };

    int written = 0;
    // A row the database refuses is reported only once the whole sheet has been checked: a row
    // the checks refuse, wherever it stands, names the fault the user has to mend first.
    std::exception_ptr writeFailure;
    // Writes a batch (unless a row has already failed) and tells the progress; false: cancelled.
    const auto consume = [&](const CheckedBatch &batch) {
        if (!writeFailure) {
            try {
                writeBatch(batch);
                written += int(batch.rows.size());
            } catch (...) {
                writeFailure = std::current_exception();
            }
        }
        return !progress || progress(Phase::Writing, written, qMax(total - 1, written));
    };
    if (!reader.readsOnAnyThread()) {
        // The reader must stay on this thread: each batch is written as soon as it is checked.
        deliver = [&](CheckedBatch &&batch) {
            if (consume(batch))
                return true;
            queue.stop();
            return false;
        };
        readAndCheck();
        if (queue.stopped())
            return {0, true};
    } else {
        deliver = [&](CheckedBatch &&batch) { return queue.push(std::move(batch)); };
        std::thread reading(readAndCheck);
        // However this thread leaves, the reading thread is stopped and joined first.
        const auto joinReading = qScopeGuard([&] {
            queue.stop();
            reading.join();
        });
        for (;;) {
            CheckedBatch batch(0);
            const BatchQueue::Pop got = queue.pop(batch, std::chrono::milliseconds(100));
            if (got == BatchQueue::Pop::End)
                break;
            if (got == BatchQueue::Pop::Waited) {
                // The reading lags behind: show how far it got, and let the user cancel.
                const int row = lastRowRead.load(std::memory_order_relaxed);
                if (progress && !progress(Phase::Checking, row, qMax(total, row)))
                    return {0, true};
                continue;
            }
            if (!consume(batch))
                return {0, true};
        }
    }
    if (const std::exception_ptr failure = queue.failure())
        std::rethrow_exception(failure);
    if (writeFailure)
        std::rethrow_exception(writeFailure);
    try {
        transaction->commit();
    } catch (const DirectTransaction::Failure &e) {
        throw AppError(e.detail());
    }
    if (progress)
        progress(Phase::Writing, written, written);
    return {written, false};
}
