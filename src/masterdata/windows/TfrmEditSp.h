#pragma once

#include "TfrmMasterDataEntry.h"

#include <functional>
#include <memory>
#include <optional>

class ProductService;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
struct ProductRecord;

// "商品资料": entry of one product. Opened by the product list for adding, changing and viewing;
// after every successful save it reports the saved code so the list can show it.
class TfrmEditSp : public TfrmMasterDataEntry
{
    Q_OBJECT

public:
    TfrmEditSp(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    ~TfrmEditSp() override;

    bool CheckInput() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;

    // "修改编码".
    void changeCode();

protected:
    QString automaticCode() override;
    bool loadRecord(const QString &code) override;
    void presetNewRecord() override;
    void recordLoaded(const QString &code) override;
    void showEvent(QShowEvent *event) override;

private:
    qint64 m_version = 0; // of the product as it was loaded
    QToolButton *pickerButton(const QString &editName);
    QLineEdit *pickerEdit(const QString &name, const std::function<void()> &pick, QWidget **row);
    QLineEdit *priceEdit(const QString &name);
    void pickFromList(QLineEdit *edit, int listNumber);
    // The product as typed; nothing (after a warning) when a price is not a number.
    std::optional<ProductRecord> typedProduct(const QString &code);

    std::unique_ptr<ProductService> m_service;
    QPushButton *btnEditCode = nullptr;
    QLineEdit *edtKG = nullptr;
    QLineEdit *edtPinPai = nullptr;
    QLineEdit *edtColor = nullptr;
    QLineEdit *edtSn = nullptr;
    QLineEdit *cbbCls = nullptr;
    QLineEdit *edtDW = nullptr;
    QLineEdit *edtInPrice = nullptr;
    QLineEdit *edtOutPrice = nullptr;
    QLineEdit *edtOutPrice2 = nullptr;
    QLineEdit *edtOutPrice3 = nullptr;
    QLineEdit *edtRemark = nullptr;
    QComboBox *cbbState = nullptr;
    QLineEdit *edtIMCode = nullptr;
};
