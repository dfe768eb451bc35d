/*
 * Fills a test database with products, customers, employees, delivery notes, receipts and
 * operators, mainly through the application's own services. An entry function such as product() or
 * note() returns a draft, chained setters change it in memory, and add() stores the record and
 * returns its code. Values left empty get defaults in add(), among them a free code and a name
 * built from that code. Order matters across records: a note reads its customer and products while
 * it is being drafted, and a receipt reads its note when the draft is made, so those must be
 * stored first. Categories and lookup entries have no draft and are stored at once.
 */
#include "TestDataBuilder.h"

#include "AppError.h"
#include "CustomerService.h"
#include "DeliveryBillService.h"
#include "EmployeeService.h"
#include "LookupListService.h"
#include "OperatorService.h"
#include "ProductService.h"
#include "ReceiptService.h"
#include "Session.h"
#include "Tdm.h"
#include "TestDecimal.h"

#include <QSqlQuery>

TestDataBuilder::TestDataBuilder(Tdm &dm) : TestDataAccess(dm) {}

// Falls back to a fixed name when the session has no user or only blanks, so records can be stored
// without a login.
QString TestDataAccess::operatorName() const
{
    const QString user = dm().session().CurrentUserName.trimmed();
    return user.isEmpty() ? QStringLiteral("管理员") : user;
}

QString TestDataAccess::nextCode(const QString &table, const QString &field,
                                 const QString &prefix) const
{
    // An empty code means none could be found. Throwing here stops the test at the cause instead
    // of storing a record under an empty code.
    const QString code = dm().GetAutoCode(table, field, prefix);
    if (code.isEmpty())
        throw AppError(QStringLiteral("no free code in %1").arg(table));
    return code;
}

// Maps the tree to its category table. A value other than Products or Customers ends up in the
// employee table, so a new tree needs its own case here.
int TestDataBuilder::category(Tree tree, const QString &name, int parentId)
{
    return category(tree == Tree::Products    ? QStringLiteral("ZLSPCLASS")
                    : tree == Tree::Customers ? QStringLiteral("ZLCUSTOMCLASS")
                                              : QStringLiteral("ZLEMPLOYEECLASS"),
                    name, parentId);
}

int TestDataBuilder::category(const QString &table, const QString &name, int parentId)
{
    // The table name is put into the SQL text because an identifier can't be bound as a parameter;
    // the parent and the name are bound. RETURNING hands back the new ID from the same statement,
    // so no second query is needed to find it.
    QSqlQuery q =
        dm().exec(QStringLiteral("INSERT INTO %1 (PARENTID, CLASSNAME) VALUES (?, ?) RETURNING ID")
                      .arg(table),
                  {parentId, name});
    if (!q.next())
        throw AppError(QStringLiteral("category not stored"));
    return q.value(0).toInt();
}

int TestDataBuilder::lookupEntry(int type, const QString &name)
{
    // An id of 0 counts as failure, so callers get a usable id or an exception.
    const int id = LookupListService(dm()).add(type, name);
    if (id == 0)
        throw AppError(QStringLiteral("lookup entry not stored"));
    return id;
}

// The flag decides, not the text: initials that were set to an empty string are stored empty, and
// only unset ones are worked out from the name.
template <class Draft>
QString TestDataBuilder::RecordDraft<Draft>::initialsOf(const QString &name) const
{
    return m_pinyinSet ? m_pinyin : ProductService::pinyinOf(name);
}
// Does nothing unless the draft asked for missing initials. It updates a stored row, so add() must
// call it after the insert, with the code the row was stored under.
template <class Draft>
void TestDataBuilder::RecordDraft<Draft>::dropInitials(const QString &table,
                                                       const QString &codeField,
                                                       const QString &code) const
{
    // The services always store initials; only a record of an older version lacks them.
    if (m_noInitials)
        m_data.dm().exec(
            QStringLiteral("UPDATE %1 SET IMCODE=NULL WHERE %2=?").arg(table, codeField), {code});
}
// The member templates above are defined in this source file, so other files can link to them only
// through these explicit instantiations. A further draft type built on RecordDraft needs a line of
// its own here.
template class TestDataBuilder::RecordDraft<TestDataBuilder::ProductDraft>;
template class TestDataBuilder::RecordDraft<TestDataBuilder::CustomerDraft>;
template class TestDataBuilder::RecordDraft<TestDataBuilder::EmployeeDraft>;

// ---- products

TestDataBuilder::ProductDraft TestDataBuilder::product(const QString &code)
{
    return ProductDraft(*this, code);
}

TestDataBuilder::ProductDraft &TestDataBuilder::ProductDraft::model(const QString &model)
{
    m_model = model;
    return *this;
}
TestDataBuilder::ProductDraft &TestDataBuilder::ProductDraft::unit(const QString &unit)
{
    m_unit = unit;
    return *this;
}
TestDataBuilder::ProductDraft &TestDataBuilder::ProductDraft::barcode(const QString &barcode)
{
    m_barcode = barcode;
    return *this;
}
TestDataBuilder::ProductDraft &TestDataBuilder::ProductDraft::brand(const QString &brand)
{
    m_brand = brand;
    return *this;
}
TestDataBuilder::ProductDraft &TestDataBuilder::ProductDraft::color(const QString &color)
{
    m_color = color;
    return *this;
}
TestDataBuilder::ProductDraft &TestDataBuilder::ProductDraft::note(const QString &note)
{
    m_note = note;
    return *this;
}
TestDataBuilder::ProductDraft &TestDataBuilder::ProductDraft::price(const char *price)
{
    // Sets the main price only; a second and third price set earlier stay as they are.
    m_price = dec(price);
    return *this;
}
// The first price is parsed as a decimal, while the second and third are kept as text, since they
// go into the text fields SPFIELD1 and SPFIELD2 unparsed.
TestDataBuilder::ProductDraft &
TestDataBuilder::ProductDraft::prices(const char *price, const char *second, const char *third)
{
    m_price = dec(price);
    m_second = QString::fromLatin1(second);
    m_third = QString::fromLatin1(third);
    return *this;
}
TestDataBuilder::ProductDraft &TestDataBuilder::ProductDraft::cost(const char *purchasePrice)
{
    m_cost = dec(purchasePrice);
    return *this;
}

QString TestDataBuilder::ProductDraft::add()
{
    ProductRecord p;
    // The code is settled first because the default name contains it: product("P1") without a name
    // is stored as "商品P1". A free code is drawn only now, so a draft that is never added doesn't
    // ask for one.
    p.SpCode = m_code.isEmpty() ? m_data.nextCode(QStringLiteral("ZLSPINFO"),
                                                  QStringLiteral("SPCODE"), QStringLiteral("S"))
                                : m_code;
    p.SpName = m_name.isEmpty() ? QStringLiteral("商品") + p.SpCode : m_name;
    p.SpKg = m_model;
    p.SpPinPai = m_brand;
    p.SpColor = m_color;
    p.SpSn = m_barcode;
    p.CLASSID = m_classId;
    p.SpDw = m_unit;
    p.SpInPrice = m_cost;
    p.SpOutPrice = m_price;
    p.SPFIELD1 = m_second;
    p.SPFIELD2 = m_third;
    p.SpNote = m_note;
    p.SpState = m_enabled;
    // Taken from the final name, so a default name gets matching initials too.
    p.IMCode = initialsOf(p.SpName);
    ProductService(m_data.dm()).insert(p);
    dropInitials(QStringLiteral("ZLSPINFO"), QStringLiteral("SPCODE"), p.SpCode);
    return p.SpCode;
}

// ---- customers

TestDataBuilder::CustomerDraft TestDataBuilder::customer(const QString &code)
{
    return CustomerDraft(*this, code);
}

TestDataBuilder::CustomerDraft &
TestDataBuilder::CustomerDraft::priceLevel(const QString &priceSource)
{
    m_priceSource = priceSource;
    return *this;
}
TestDataBuilder::CustomerDraft &TestDataBuilder::CustomerDraft::contact(const QString &man,
                                                                        const QString &phone,
                                                                        const QString &addr)
{
    m_man = man;
    m_phone = phone;
    m_addr = addr;
    return *this;
}

// Same order as for products: code, then name, then initials, each depending on the one before.
// The row is stored before dropInitials() can clear its initials. The operator name is passed
// along to the service.
QString TestDataBuilder::CustomerDraft::add()
{
    CustomerRecord r;
    r.code = m_code.isEmpty() ? m_data.nextCode(QStringLiteral("ZLCUSTOM"),
                                                QStringLiteral("CUSCODE"), QStringLiteral("K"))
                              : m_code;
    r.name = m_name.isEmpty() ? QStringLiteral("客户") + r.code : m_name;
    r.priceSource = m_priceSource;
    r.man = m_man;
    r.phone = m_phone;
    r.addr = m_addr;
    r.classId = m_classId;
    r.state = m_enabled;
    r.imCode = initialsOf(r.name);
    CustomerService(m_data.dm()).add(r, m_data.operatorName());
    dropInitials(QStringLiteral("ZLCUSTOM"), QStringLiteral("CUSCODE"), r.code);
    return r.code;
}

// ---- employees

TestDataBuilder::EmployeeDraft TestDataBuilder::employee(const QString &code)
{
    return EmployeeDraft(*this, code);
}

TestDataBuilder::EmployeeDraft &TestDataBuilder::EmployeeDraft::sex(const QString &sex)
{
    m_sex = sex;
    return *this;
}
TestDataBuilder::EmployeeDraft &TestDataBuilder::EmployeeDraft::contact(const QString &phone,
                                                                        const QString &addr)
{
    m_phone = phone;
    m_addr = addr;
    return *this;
}
TestDataBuilder::EmployeeDraft &TestDataBuilder::EmployeeDraft::note(const QString &note)
{
    m_note = note;
    return *this;
}

// Follows the same steps with the employee table and prefix E; an employee drafted with code "E7"
// and no name is called "职员E7".
QString TestDataBuilder::EmployeeDraft::add()
{
    EmployeeRecord r;
    r.code = m_code.isEmpty() ? m_data.nextCode(QStringLiteral("ZLEMPLOYEE"),
                                                QStringLiteral("EMPCODE"), QStringLiteral("E"))
                              : m_code;
    r.name = m_name.isEmpty() ? QStringLiteral("职员") + r.code : m_name;
    r.sex = m_sex;
    r.phone = m_phone;
    r.addr = m_addr;
    r.note = m_note;
    r.classId = m_classId;
    r.state = m_enabled;
    r.imCode = initialsOf(r.name);
    EmployeeService(m_data.dm()).add(r, m_data.operatorName());
    dropInitials(QStringLiteral("ZLEMPLOYEE"), QStringLiteral("EMPCODE"), r.code);
    return r.code;
}

// ---- delivery notes

TestDataBuilder::NoteDraft TestDataBuilder::note()
{
    return NoteDraft(*this);
}

// Starts with the date the data module gives as today, a fixed handler and the current operator,
// so a test sets only what it cares about.
TestDataBuilder::NoteDraft::NoteDraft(TestDataBuilder &data) : m_data(data)
{
    m_bill.dDate = data.dm().today();
    m_bill.billMan = QStringLiteral("张三");
    m_bill.operMan = data.operatorName();
}

TestDataBuilder::NoteDraft &TestDataBuilder::NoteDraft::date(const QDate &date)
{
    m_bill.dDate = date;
    return *this;
}

TestDataBuilder::NoteDraft &TestDataBuilder::NoteDraft::customer(const QString &code,
                                                                 const QString &name)
{
    m_bill.cusCode = code;
    m_bill.cusName = name;
    // Only an empty name triggers the lookup, which also copies the contact data. With a name
    // given, the contact fields keep their earlier values. For an unknown code the name stays
    // empty and no error is raised.
    if (name.isEmpty()) {
        if (const std::optional<CustomerRecord> c = CustomerService(m_data.dm()).load(code)) {
            m_bill.cusName = c->name;
            m_bill.cusMan = c->man;
            m_bill.cusPhone = c->phone;
            m_bill.cusAddr = c->addr;
        }
    }
    return *this;
}

TestDataBuilder::NoteDraft &TestDataBuilder::NoteDraft::handler(const QString &name)
{
    m_bill.billMan = name;
    return *this;
}

TestDataBuilder::NoteDraft &TestDataBuilder::NoteDraft::note(const QString &text)
{
    m_bill.billNote = text;
    return *this;
}

TestDataBuilder::NoteDraft &TestDataBuilder::NoteDraft::line(const QString &spCode, const char *qty,
                                                             const char *price, const char *rate)
{
    DeliveryBillLine l;
    // Numbering goes on from the last line rather than from the line count: the first line gets 1,
    // and after a line numbered 4 comes 5.
    l.sh = m_bill.lines.isEmpty() ? 1 : m_bill.lines.last().sh + 1;
    l.spCode = spCode;
    l.spName = spCode;
    // The product is copied into the line now, so later changes to it don't reach this draft. For
    // an unknown code the line is still added, with the code as its name and no product data.
    if (const std::optional<ProductRecord> p = ProductService(m_data.dm()).load(spCode)) {
        l.spName = p->SpName;
        l.spKg = p->SpKg;
        l.spDw = p->SpDw;
        l.spSn = p->SpSn;
        l.spPinpai = p->SpPinPai;
        l.spColor = p->SpColor;
        l.spPrice = p->SpOutPrice;
        l.spInPrice = p->SpInPrice;
    }
    // A null price keeps the product's selling price, while "0" is a real price and replaces it.
    if (price)
        l.spPrice = dec(price);
    l.spQty = dec(qty);
    l.jk = dec(rate);
    const Session &s = m_data.dm().session();
    // The line is priced last because price, quantity and rate must all be in place by then. The
    // session's price and money settings are passed in, so changing them later doesn't reprice
    // lines already added.
    m_bill.lines.append(DeliveryBillService::priced(l, s.PriceSet, s.MoneySet));
    return *this;
}

// Adds a line worth exactly the given sum, without a product lookup or a call to priced().
// Quantity and rate are both 1, so the price, the price after the rate and the line amount agree:
// "250" gives 1 x 250 x 1 = 250.
TestDataBuilder::NoteDraft &TestDataBuilder::NoteDraft::amount(const char *receivable)
{
    DeliveryBillLine l;
    l.sh = m_bill.lines.isEmpty() ? 1 : m_bill.lines.last().sh + 1;
    l.spCode = QStringLiteral("P0001");
    l.spName = QStringLiteral("货品");
    l.spPrice = l.jkPrice = l.spMoney = dec(receivable);
    l.spQty = l.jk = Decimal::fromInt(1);
    m_bill.lines.append(l);
    return *this;
}

TestDataBuilder::NoteDraft &TestDataBuilder::NoteDraft::discount(const char *yhMoney)
{
    m_bill.yhMoney = dec(yhMoney);
    return *this;
}

TestDataBuilder::NoteDraft &TestDataBuilder::NoteDraft::received(const char *getedMoney)
{
    m_bill.getedMoney = dec(getedMoney);
    return *this;
}

TestDataBuilder::NoteDraft &TestDataBuilder::NoteDraft::audited()
{
    m_audited = true;
    return *this;
}

// Sets the audited flag as well, because add() audits a note before it settles it.
TestDataBuilder::NoteDraft &TestDataBuilder::NoteDraft::settled()
{
    m_audited = m_settled = true;
    return *this;
}

QString TestDataBuilder::NoteDraft::add()
{
    const Session &s = m_data.dm().session();
    // Totals are worked out here and not in the setters, so line(), amount() and discount() may be
    // called in any order before add().
    const DeliveryBillService::Totals t =
        DeliveryBillService::totals(m_bill.lines, m_bill.yhMoney, s.CountSet, s.MoneySet);
    m_bill.billQty = t.billQty;
    m_bill.billMoney = t.billMoney;
    m_bill.ysMoney = t.ysMoney;
    DeliveryBillService bills(m_data.dm());
    const QString code = bills.saveNew(m_bill);
    if (m_audited)
        bills.audit(code, m_bill.operMan);
    // Reads the stored note again after the audit and settles it only if it isn't over yet, so a
    // note already closed at that point isn't settled a second time.
    if (m_settled && !bills.load(code)->isOver)
        bills.settle(code);
    return code;
}

// ---- receipts

TestDataBuilder::ReceiptDraft TestDataBuilder::receipt(const QString &busBillCode)
{
    return ReceiptDraft(*this, busBillCode);
}

// Loads the note at once, so it must already be stored. With an unknown note code the receipt
// keeps today's date and has no customer or handler. The amount is not taken from the note; the
// test gives it through amount().
TestDataBuilder::ReceiptDraft::ReceiptDraft(TestDataBuilder &data, const QString &busBillCode)
    : m_data(data)
{
    m_receipt.busBillCode = busBillCode;
    m_receipt.operMan = data.operatorName();
    m_receipt.dDate = data.dm().today();
    // The customer and handler of the note, as the receipt window fills them in.
    if (const std::optional<DeliveryBill> bill = DeliveryBillService(data.dm()).load(busBillCode)) {
        m_receipt.unitCode = bill->cusCode;
        m_receipt.unitName = bill->cusName;
        m_receipt.skMan = bill->billMan;
        // Replaces today's date from above, so a receipt for a back-dated note carries the same
        // date unless date() changes it.
        m_receipt.dDate = bill->dDate;
    }
}

TestDataBuilder::ReceiptDraft &TestDataBuilder::ReceiptDraft::date(const QDate &date)
{
    m_receipt.dDate = date;
    return *this;
}

TestDataBuilder::ReceiptDraft &TestDataBuilder::ReceiptDraft::handler(const QString &name)
{
    m_receipt.skMan = name;
    return *this;
}

TestDataBuilder::ReceiptDraft &TestDataBuilder::ReceiptDraft::amount(const char *money)
{
    m_receipt.billMoney = dec(money);
    return *this;
}

TestDataBuilder::ReceiptDraft &TestDataBuilder::ReceiptDraft::customer(const QString &code,
                                                                       const QString &name)
{
    m_receipt.unitCode = code;
    m_receipt.unitName = name;
    // Looks up the name only when none is given; an unknown code leaves it empty. The link to the
    // note is not touched, so a receipt can name another customer than its note.
    if (name.isEmpty()) {
        if (const std::optional<CustomerRecord> c = CustomerService(m_data.dm()).load(code))
            m_receipt.unitName = c->name;
    }
    return *this;
}

TestDataBuilder::ReceiptDraft &TestDataBuilder::ReceiptDraft::note(const QString &text)
{
    m_receipt.billNote = text;
    return *this;
}

TestDataBuilder::ReceiptDraft &TestDataBuilder::ReceiptDraft::audited()
{
    m_audited = true;
    return *this;
}

QString TestDataBuilder::ReceiptDraft::add()
{
    ReceiptService receipts(m_data.dm());
    // Saved first because the audit needs the code that saving returns. The same operator is used
    // for both steps.
    const QString code = receipts.saveNew(m_receipt);
    if (m_audited)
        receipts.audit(code, m_receipt.operMan);
    return code;
}

// ---- operators

TestDataBuilder::UserDraft TestDataBuilder::user(const QString &code)
{
    return UserDraft(*this, code);
}

TestDataBuilder::UserDraft::UserDraft(TestDataBuilder &data, const QString &code)
    : m_data(data), m_code(code)
{}

TestDataBuilder::UserDraft &TestDataBuilder::UserDraft::name(const QString &name)
{
    m_name = name;
    return *this;
}

// Replaces the choice made by an earlier allowAllExcept(), as the two share the command list. A
// parent key left from that call has no effect in this mode.
TestDataBuilder::UserDraft &TestDataBuilder::UserDraft::allowOnly(const QStringList &commands)
{
    m_rights = Rights::Only;
    m_commands = commands;
    return *this;
}

// The parent key narrows the exception to rows below one parent, for a command name that occurs in
// several places. With 0 the name matches under every parent.
TestDataBuilder::UserDraft &TestDataBuilder::UserDraft::allowAllExcept(const QStringList &commands,
                                                                       int parentKey)
{
    m_rights = Rights::AllExcept;
    m_commands = commands;
    m_parentKey = parentKey;
    return *this;
}

QString TestDataBuilder::UserDraft::add()
{
    OperatorService::Operator op;
    op.code = m_code.isEmpty() ? m_data.nextCode(QStringLiteral("ZLUSERINFO"),
                                                 QStringLiteral("USERCODE"), QStringLiteral("U"))
                               : m_code;
    op.name = m_name.isEmpty() ? QStringLiteral("操作员") + op.code : m_name;
    OperatorService operators(m_data.dm());
    operators.addOperator(op);
    // Without a rights call the operator keeps the permissions that addOperator() left.
    if (m_rights == Rights::AsNew)
        return op.code;

    // The permission window switches rows by their key; the tests name them by command.
    QList<OperatorService::Permission> switches;
    // Runs after addOperator(), since it reads the permission rows stored under this operator's
    // code. The switches are collected first and saved together after the loop.
    QSqlQuery q = m_data.dm().exec(QStringLiteral("SELECT MAINKEY, UPKEY, MODULEENNAME FROM "
                                                  "ZLUSERMODULE WHERE USERCODE=?"),
                                   {op.code});
    while (q.next()) {
        OperatorService::Permission p;
        p.mainKey = q.value(0).toInt();
        p.upKey = q.value(1).toInt();
        // Stored command names are trimmed before the comparison, which is case-sensitive.
        // Example: allowAllExcept({"A"}, 5) counts "A" below 5 as named and turns it off, while
        // "A" below 7 isn't named and stays on. With allowOnly({"A"}) both are on and the other
        // commands are off.
        const bool named = m_commands.contains(q.value(2).toString().trimmed()) &&
                           (m_rights == Rights::Only || m_parentKey == 0 || p.upKey == m_parentKey);
        p.canPop = m_rights == Rights::Only ? named : !named;
        switches << p;
    }
    operators.savePermissions(op.code, switches);
    return op.code;
}
