#pragma once

#include "Decimal.h"
#include "DeliveryBill.h"
#include "Receipt.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class Tdm;

// What a draft needs of its builder: the account set's data module and the builder's helpers. A
// draft keeps its own copy, so a draft made by a temporary builder stays valid after the builder
// is gone (`auto p = TestDataBuilder(*dm).product(); ... p.add();`); only the Tdm must outlive it.
class TestDataAccess
{
public:
    explicit TestDataAccess(Tdm &dm) : m_dm(dm) {}

    // The operator named on what the builder stores; "管理员" unless the session has a user.
    QString operatorName() const;
    Tdm &dm() const { return m_dm; }
    // The next free code of a master table ("S00001"); throws AppError when none is left.
    QString nextCode(const QString &table, const QString &field, const QString &prefix) const;

private:
    Tdm &m_dm;
};

// Fills the account set of a test with master data, lookup lists, operators and documents through
// the program's own services, so that what is stored (codes, line amounts, totals, the received
// money, the settled flag, the receipts an audit makes) is exactly what the windows would have
// left. Each add() returns the code of the row it made; a record given no code takes the next free
// one of its kind ("S00001", "K00001", "E00001"); documents are numbered by the services ("XS.",
// "SK.").
//
//     TestDataBuilder data(*dm);
//     data.product("S00001").name("可乐").price("3.5").cost("2").add();
//     const QString note = data.note().customer("K00001", "甲公司").line("S00001", "2")
//                              .received("4").audited().add();
//     data.receipt(note).amount("3").audited().add();
//     data.user("E00001").name("店员").allowOnly({"mmSXCH"}).add();
//
// Nothing here may run inside a transaction of the test: the services open their own.
class TestDataBuilder : public TestDataAccess
{
public:
    enum class Tree
    {
        Products,
        Customers,
        Employees
    };

    // What every master record shares: a name, a category, pinyin initials (by default those
    // the entry windows compute from the name) and whether it is in use.
    template <class Draft> class RecordDraft
    {
    public:
        Draft &name(const QString &name)
        {
            m_name = name;
            return self();
        }
        Draft &category(int classId)
        {
            m_classId = classId;
            return self();
        }
        Draft &pinyin(const QString &initials)
        {
            m_pinyin = initials;
            m_pinyinSet = true;
            return self();
        }
        // Stored without pinyin initials (NULL), as records of older versions are.
        Draft &noInitials()
        {
            m_noInitials = true;
            return self();
        }
        Draft &disabled() // for employees: no longer employed
        {
            m_enabled = false;
            return self();
        }

    protected:
        RecordDraft(TestDataBuilder &data, const QString &code) : m_data(data), m_code(code) {}
        Draft &self() { return static_cast<Draft &>(*this); }
        QString initialsOf(const QString &name) const;
        void dropInitials(const QString &table, const QString &codeField,
                          const QString &code) const;

        TestDataAccess m_data;
        QString m_code, m_name, m_pinyin;
        int m_classId = 0;
        bool m_enabled = true;
        bool m_pinyinSet = false;
        bool m_noInitials = false;
    };

    class ProductDraft : public RecordDraft<ProductDraft>
    {
    public:
        ProductDraft &model(const QString &model); // 规格 SPKG
        ProductDraft &unit(const QString &unit);   // 单位 SPDW
        ProductDraft &barcode(const QString &barcode);
        ProductDraft &brand(const QString &brand);
        ProductDraft &color(const QString &color);
        ProductDraft &note(const QString &note);
        // The first delivery price, and the second and third ones a customer's price level picks.
        ProductDraft &price(const char *price);
        ProductDraft &prices(const char *price, const char *second, const char *third);
        ProductDraft &cost(const char *purchasePrice);
        QString add();

    private:
        friend class TestDataBuilder;
        using RecordDraft::RecordDraft;
        QString m_model, m_unit, m_barcode, m_brand, m_color, m_note;
        Decimal m_price, m_cost;
        QString m_second, m_third;
    };

    class CustomerDraft : public RecordDraft<CustomerDraft>
    {
    public:
        // Which delivery price this customer's notes propose: "送货单价二", "送货单价三", ...
        CustomerDraft &priceLevel(const QString &priceSource);
        CustomerDraft &contact(const QString &man, const QString &phone, const QString &addr);
        QString add();

    private:
        friend class TestDataBuilder;
        using RecordDraft::RecordDraft;
        QString m_priceSource, m_man, m_phone, m_addr;
    };

    class EmployeeDraft : public RecordDraft<EmployeeDraft>
    {
    public:
        EmployeeDraft &sex(const QString &sex);
        EmployeeDraft &contact(const QString &phone, const QString &addr);
        EmployeeDraft &note(const QString &note);
        QString add();

    private:
        friend class TestDataBuilder;
        using RecordDraft::RecordDraft;
        QString m_sex, m_phone, m_addr, m_note;
    };

    class NoteDraft
    {
    public:
        NoteDraft &date(const QDate &date);
        // The customer's name is read from the customer when not given.
        NoteDraft &customer(const QString &code, const QString &name = QString());
        NoteDraft &handler(const QString &name); // 经手人 BILLMAN
        NoteDraft &note(const QString &text);
        // A line of a product: name, unit, model, colour, brand and purchase price come from the
        // product when it exists; the price is the product's delivery price unless given; the
        // amount is priced by the same rule as the entry window, in the session's formats.
        NoteDraft &line(const QString &spCode, const char *qty, const char *price = nullptr,
                        const char *rate = "1");
        // One line of quantity 1 whose amount is the receivable (when the goods do not matter).
        NoteDraft &amount(const char *receivable);
        NoteDraft &discount(const char *yhMoney);
        NoteDraft &received(const char *getedMoney); // money taken when the note was written
        // Audited from the list: money taken at entry becomes one audited receipt.
        NoteDraft &audited();
        // Audited and marked fully paid.
        NoteDraft &settled();
        QString add();

    private:
        friend class TestDataBuilder;
        explicit NoteDraft(TestDataBuilder &data);
        TestDataAccess m_data;
        DeliveryBill m_bill;
        bool m_audited = false;
        bool m_settled = false;
    };

    class ReceiptDraft
    {
    public:
        ReceiptDraft &date(const QDate &date); // default: the note's date
        ReceiptDraft &handler(const QString &name);
        ReceiptDraft &amount(const char *money);
        // Another customer than the note's (or one for a receipt whose note is not stored).
        ReceiptDraft &customer(const QString &code, const QString &name = QString());
        ReceiptDraft &note(const QString &text);
        ReceiptDraft &audited(); // adds the amount to the note's received money
        QString add();

    private:
        friend class TestDataBuilder;
        ReceiptDraft(TestDataBuilder &data, const QString &busBillCode);
        TestDataAccess m_data;
        Receipt m_receipt;
        bool m_audited = false;
    };

    // An operator (ZLUSERINFO) with his copy of the permission catalogue.
    class UserDraft
    {
    public:
        UserDraft &name(const QString &name);
        // Only the commands named (MODULEENNAME) are allowed; every other one is off, the
        // commands an operator starts with for himself too.
        UserDraft &allowOnly(const QStringList &commands);
        // Everything is allowed but the commands named below the catalogue entry `parentKey`
        // (anywhere when 0). Without either call the operator has what a new one starts with.
        UserDraft &allowAllExcept(const QStringList &commands, int parentKey = 0);
        QString add();

    private:
        friend class TestDataBuilder;
        UserDraft(TestDataBuilder &data, const QString &code);
        enum class Rights
        {
            AsNew,
            Only,
            AllExcept
        };
        TestDataAccess m_data;
        QString m_code, m_name;
        Rights m_rights = Rights::AsNew;
        QStringList m_commands;
        int m_parentKey = 0;
    };

    explicit TestDataBuilder(Tdm &dm);

    ProductDraft product(const QString &code = QString());
    CustomerDraft customer(const QString &code = QString());
    EmployeeDraft employee(const QString &code = QString());
    NoteDraft note();
    ReceiptDraft receipt(const QString &busBillCode);
    UserDraft user(const QString &code = QString());
    // A category under `parentId` (0: at the top of the tree); returns its ID.
    int category(Tree tree, const QString &name, int parentId = 0);
    // The same in the category table named (ZLSPCLASS, ZLCUSTOMCLASS, ZLEMPLOYEECLASS).
    int category(const QString &classTable, const QString &name, int parentId = 0);

    // An entry of the lookup list `type` (ZLTYPE: colours, brands, units, ...); returns its ID.
    int lookupEntry(int type, const QString &name);
};
