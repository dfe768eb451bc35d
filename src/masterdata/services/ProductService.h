#pragma once

#include "Decimal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

class Tdm;

// One product as the entry window writes it (table ZLSPINFO).
struct ProductRecord
{
    QString SpCode;
    QString SpName;
    QString SpKg;
    QString SpPinPai;
    QString SpColor;
    QString SpSn;
    int CLASSID = 0;
    QString SpDw;
    Decimal SpInPrice;
    Decimal SpOutPrice;
    // The second and third delivery prices are kept as text in the price format.
    QString SPFIELD1;
    QString SPFIELD2;
    QString SpNote;
    bool SpState = true;
    QString IMCode;
    qint64 version = 0; // the engine's record version when read; 0: saved without the check
};

// All reading and writing of products. Every change of several rows is one transaction; failures
// throw AppError carrying the database's message.
class ProductService
{
public:
    explicit ProductService(Tdm &dm);

    // The statement the product list pages through, without condition and ordering.
    static QString listBaseSql() { return QStringLiteral("SELECT * FROM ZLSPINFO"); }
    // The list statement for a condition: blank means every product; hiding disabled products
    // adds its own term; always ordered by code.
    static QString listSql(const QString &currentSql, const QString &condition, bool hideDisabled);

    // A keyword search over the products in use, as the picker and the note grid's code column
    // run it: a statement and the values bound to it.
    struct KeywordTerm
    {
        QString sql;
        QVariantList values;
    };
    // The products in use whose code, name, 规格 (model), barcode, pinyin initials, note, brand or
    // colour contains the keyword, in any letter case, in the product table's own order, without
    // paging. The keyword is taken as typed ("%" and "_" are plain characters) and trimmed; a
    // blank keyword gives an empty statement. Reads the narrow search table kept by a trigger
    // when the account set has it, else scans the products.
    static KeywordTerm keywordSearch(Tdm &dm, const QString &keyword);
    // The same search written over the product rows themselves (no search table needed).
    static KeywordTerm keywordScan(const QString &keyword);

    std::optional<ProductRecord> load(const QString &code);
    // New product: creation and change times, operator, and zero low/high amounts are set here.
    void insert(const ProductRecord &product);
    // Every column but the creation time and the low/high amounts.
    void update(const ProductRecord &product);

    // What the entry window saves: insert or update, refused when the category is blank or gone.
    static const QString NoCategory;
    void saveNew(const ProductRecord &product);
    void saveChange(const ProductRecord &product);

    bool codeExists(const QString &code);
    bool nameExists(const QString &name);
    bool modelExists(const QString &model);
    // True when any of the products stands on a delivery-note line.
    bool usedInBills(const QStringList &codes);

    // Deletes the products, none of them when one is used on a delivery-note line (AppError).
    void remove(const QStringList &codes);
    // Batch changes of the chosen rows (one statement over the codes) or of a whole page (one
    // statement per row); each is a single transaction.
    void setStateOfSelection(const QStringList &codes, bool state);
    void setStateOfRows(const QStringList &codes, bool state);
    void setClassOfSelection(const QStringList &codes, int classId);
    void setClassOfRows(const QStringList &codes, int classId);
    // Pinyin initials from each product's name; names[i] belongs to codes[i].
    void fillPinyin(const QStringList &codes, const QStringList &names);
    // Moves the delivery-note lines and the product to the new code, both or neither.
    void changeCode(const QString &oldCode, const QString &newCode);

    // The pinyin initials a product name gets.
    static QString pinyinOf(const QString &name);
    // A price typed by the user; a blank text is 0; nothing for text that is not a number.
    static std::optional<Decimal> parsePrice(const QString &text);
    // The text a price is stored as in SPFIELD1/SPFIELD2 and shown in the entry window: an empty or
    // unreadable stored text counts as 0.
    static QString priceText(const QString &storedText, const QString &priceFormat);

private:
    void updateCodes(const QString &statementHead, const QVariant &value, const QStringList &codes);
    void updateRows(const QString &statement, const QVariant &value, const QStringList &codes);

    Tdm &m_dm;
};
