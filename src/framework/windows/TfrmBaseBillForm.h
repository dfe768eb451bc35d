#pragma once

#include "TOpType.h"
#include "TfrmBase.h"

#include <QList>
#include <optional>

class BillDraft;
class BillKeypadWidget;
class BillLinesGrid;
class BillLinesModel;
class ButtonEdit;
class Prompter;
class QAction;
class QCheckBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class RecordSetModel;
class Tdm;

// The base of the windows in which one business document is written: a header over the grid of
// bill lines, the save and audit buttons and the flow between them, the product lines with their
// starting prices, and the window's size and column widths kept per window. A derived window
// supplies the document itself through the virtual operations.
class TfrmBaseBillForm : public TfrmBase
{
    Q_OBJECT

public:
    TfrmBaseBillForm(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // The document's operations, filled in by the derived window.
    virtual void InitGrid() {}
    virtual bool AuditBill();
    virtual bool SaveAddBill() { return true; }
    virtual bool SaveEditBill() { return true; }
    virtual void PrintBill() {}
    // False stops the save; the check has shown its own message.
    virtual bool CheckBill() { return true; }
    virtual bool NewBill();

    virtual void AddRecord();
    virtual void EditRecord(const QString &billCode);
    virtual void ViewRecord(const QString &billCode);

    // Puts the products picked in the product picker into lines: a single pick into the current
    // row, several into the empty rows from the top. Only bills of kind "XS" and "XT".
    void FillSpToGrid(const QString &cusCode, const QString &billType,
                      const RecordSetModel *products, const QList<int> &selectedRows);
    // Puts the product of a scanned barcode into the first empty row, or adds 1 to the quantity of
    // its line when it is already on the bill.
    void FillSpToGrid_SN(const QString &cusCode, const QString &barcode, const QString &billType);

    // Removes the line under the cursor; the stored lines change only when the bill is saved.
    void DeleteDetailInfo();
    int GetGridRowCount() const;
    // "清除表格数据" and "复制表格信息".
    void clearGrid();
    void copyGrid();
    // Recalculates the lines; a derived window extends it with its totals.
    virtual void RecalcGrid();

    void SaveFormInfo();
    void GetFormInfo();
    QString formInfoPath() const;

    // The buttons' flows.
    void newClicked();
    void saveClicked();
    void auditClicked();
    void showColumnSettings();
    void setKeypadShown(bool shown);

    // The entry mode.
    TOpType mode() const { return FOpt; }

    // Opens at the size kept for this window, within the screen.
    void setVisible(bool visible) override;

    // The bill being entered, and the grid that shows it.
    BillDraft &draft() const { return *m_draft; }
    BillLinesGrid *grid() const { return strGrid; }
    QGridLayout *headerLayout() const { return m_header; }
    QLineEdit *billManEdit() const;
    QLineEdit *barcodeEdit() const { return edtSn; }
    QDateEdit *dateEdit() const { return dtpDate; }
    QPushButton *saveButton() const { return btnSave; }
    QPushButton *auditButton() const { return btnSh; }
    QPushButton *newButton() const { return btnNew; }
    QPushButton *printButton() const { return btnPrint; }
    QToolButton *productButton() const { return btnSp; }
    QToolButton *priceButton() const { return btnPrice; }
    BillKeypadWidget *keypad() const { return m_keypad; }
    QMenu *gridMenu() const { return m_gridMenu; }
    void showAuditedStamp(bool audited);
    bool auditedStampShown() const;
    // Tab and Shift+Tab follow the header fields in reading order (a field with a picker button:
    // the field, then its button), then the barcode field, the keypad switch, the grid (Ctrl+Tab
    // leaves it) and the buttons.
    void setFieldOrder(const QList<QWidget *> &headerFields);
    // The base's header fields in reading order: code, date, own number, handler, note.
    QList<QWidget *> baseHeaderFields() const;

    // What the window holds now is what was loaded or saved last: closing it loses nothing.
    void markClean();
    bool hasUnsavedChanges() const;

protected:
    // A save that failed has shown its reason already (beginning with "保存失败"): the base
    // shows no second box.
    void saveFailureShown() { m_saveFailureShown = true; }

    // Pickers that live above this layer; the derived window opens them. An empty text or -1
    // means nothing was picked.
    virtual QString pickEmployee() { return QString(); }
    virtual int pickScannedProduct(RecordSetModel &products, const QString &billType)
    {
        Q_UNUSED(products);
        Q_UNUSED(billType);
        return -1;
    }
    // The cell buttons: the product picker and the price history.
    virtual void productButtonClicked() {}
    virtual void priceButtonClicked() {}
    // "删除选中行"; the derived window asks first.
    virtual void deleteLineClicked();
    // Enter in a cell. The delivery bill moves through price, rate, discounted price and note.
    virtual void GridEnter(int row, int column);

    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool isDeliveryBill() const;

    TOpType FOpt = otAdd;
    // Stored since the window was opened or last cleared: auditing from the audit button needs it.
    bool FIfsave = false;
    // Whether the audit button was available at the last save or audit; New gives it back.
    bool FisSh = false;

    Tdm &m_dm;
    Prompter &m_prompter;

private:
    bool m_saveFailureShown = false;

    void placeCellButtons();
    void fillRow(int row, const RecordSetModel &products, int productRow,
                 const std::optional<QString> &level, const QString &cusCode);
    void autoPrint();
    void editCell(int row, int column);
    QString contentSnapshot() const;

    QGridLayout *m_header = nullptr;
    QLineEdit *edtBillCode = nullptr;
    QDateEdit *dtpDate = nullptr;
    QLineEdit *edtMyBillCode = nullptr;
    ButtonEdit *edtBillMan = nullptr;
    QLineEdit *edtBillNote = nullptr;
    QLineEdit *edtSn = nullptr;
    QCheckBox *chkKeyboard = nullptr;
    QLabel *imgSh = nullptr;
    QLabel *imgNoSh = nullptr;
    BillDraft *m_draft = nullptr;
    BillLinesModel *m_linesModel = nullptr;
    BillLinesGrid *strGrid = nullptr;
    QToolButton *btnSp = nullptr;
    QToolButton *btnPrice = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnSh = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnMore = nullptr;
    QPushButton *btnClose = nullptr;
    QMenu *m_gridMenu = nullptr;
    QAction *m_actDelete = nullptr;
    QAction *m_actCopy = nullptr;
    QAction *m_actClear = nullptr;
    BillKeypadWidget *m_keypad = nullptr;
    bool m_shown = false;
    QString m_cleanSnapshot;
};
