#pragma once

#include "TfrmBaseBaseInfoLeftManager.h"

#include <functional>
#include <memory>

class ProductService;
class QAction;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

// "商品资料管理": the paged product list with its category tree, search, batch selection and
// batch operations. Products used on delivery notes cannot be deleted.
class TfrmZlSp : public TfrmBaseBaseInfoLeftManager
{
    Q_OBJECT

public:
    TfrmZlSp(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    ~TfrmZlSp() override;

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void RefreshRecord(const QString &condition) override;
    QList<TFieldObj> FillSearchFields() const override;
    QString captionTable() const override { return QStringLiteral("ZLSPINFO"); }

    // The commands of the search strip and of "批量操作".
    void batchSelectionToggled(bool on);
    void hideDisabledToggled(bool on);
    void batchState(bool state);
    void batchCategory();
    void generatePinyin();
    void classifyCategories();
    void reloadTree();

    QTreeWidget *classTree() const { return tvClass; }

protected:
    void FormShow() override;

private:
    void categoryChosen(QTreeWidgetItem *item);
    // Runs a batch change on the selected rows or, without batch selection, on the whole page.
    void runBatch(const QString &selectionQuestion, const QString &pageQuestion,
                  const std::function<void(const QStringList &)> &onSelection,
                  const std::function<void(const QStringList &)> &onPage);
    QStringList codesOf(const QList<int> &rows) const;
    QStringList pageCodes() const;
    bool listEmpty();
    void showSaved(const QString &code);
    QString currentCode() const;
    class TfrmEditSp *newEntryWindow();

    std::unique_ptr<ProductService> m_service;
    QTreeWidget *tvClass = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *btnPrintBarCode = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *btnState = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
};
