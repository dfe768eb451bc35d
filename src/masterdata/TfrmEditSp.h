#pragma once

#include "TfrmBaseBaseInfoInput.h"

#include <QHash>
#include <functional>
#include <memory>
#include <optional>

class DataGrid;
class ProductService;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct ProductRecord;

// "商品资料": entry of one product. Opened by the product list for adding, changing and viewing;
// after every successful save it reports the saved code so the list can show it.
class TfrmEditSp : public TfrmBaseBaseInfoInput
{
    Q_OBJECT

public:
    TfrmEditSp(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    ~TfrmEditSp() override;

    // The list grid whose column titles become the captions of the fields.
    void setCaptionGrid(DataGrid *grid) { m_captionGrid = grid; }

    // Prepare the window and show it modally.
    void AddRecord() override;
    void EditRecord(const QString &code) override;
    void ViewRecord(const QString &code) override;

    // The preparation alone, without showing the window; false when the product was not found.
    void prepareAdd();
    bool prepareEdit(const QString &code);
    bool prepareView(const QString &code);

    bool CheckInput() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;

    // "自动编码" ticked or cleared by the user.
    void autoCodeClicked(bool checked);
    // "修改编码".
    void changeCode();
    // The category picker; closing it without a choice empties the field.
    void pickCategory();

Q_SIGNALS:
    void saved(const QString &code);

protected:
    QString automaticCode() override;
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *pickerEdit(const QString &name, int maxLength, const std::function<void()> &pick,
                          QWidget **row);
    QLineEdit *priceEdit(const QString &name);
    void pickFromList(QLineEdit *edit, int listNumber);
    void applyGridCaptions();
    // The product as typed; nothing (after a warning) when a price is not a number.
    std::optional<ProductRecord> typedProduct(const QString &code);
    bool fillFrom(const QString &code);
    QString freshCode();

    std::unique_ptr<ProductService> m_service;
    DataGrid *m_captionGrid = nullptr;
    // Picker fields keep their text for the next record after a saved addition.
    QHash<QLineEdit *, QString> m_keptPickers;

    QCheckBox *btnAutoCode = nullptr;
    QPushButton *btnEditCode = nullptr;
    QLineEdit *edtName = nullptr;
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
    // Captions that follow the list grid's column titles, by field.
    QHash<QString, QLabel *> m_captions;
};
