#pragma once

#include "TfrmMasterDataList.h"

#include <functional>
#include <memory>

class ProductService;
class QAction;
class QRadioButton;
class QTreeWidget;

// "商品资料管理": the paged product list with its category tree, search, batch selection and
// batch operations. Products used on delivery notes cannot be deleted.
class TfrmZlSp : public TfrmMasterDataList
{
    Q_OBJECT

public:
    TfrmZlSp(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    ~TfrmZlSp() override;

    void DelRecord() override;
    void RefreshRecord(const QString &condition) override;
    QList<TFieldObj> FillSearchFields() const override;

    // The commands of the search strip and of "批量操作".
    void batchSelectionToggled(bool on);
    void hideDisabledToggled(bool on);
    void batchState(bool state);
    void batchCategory();
    void generateInitials() override;
    // "导入": the worksheet import, then the list again.
    void PrintRecord() override;
    // "打印标签条码": the barcode label window.
    void printBarCodes();

    QTreeWidget *classTree() const { return tree(); }

protected:
    void FormShow() override;
    TfrmMasterDataEntry *newEntryWindow() override;
    // No current row means no product: nothing is opened for it.
    QString currentCode() const override;

private:
    // Runs a batch change on the selected rows or, without batch selection, on the whole page.
    void runBatch(const QString &selectionQuestion, const QString &pageQuestion,
                  const std::function<void(const QStringList &)> &onSelection,
                  const std::function<void(const QStringList &)> &onPage);
    QStringList codesOf(const QList<int> &rows) const;
    QStringList pageCodes() const;
    bool listEmpty();

    std::unique_ptr<ProductService> m_service;
    QPushButton *btnPrintBarCode = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *btnState = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
};
