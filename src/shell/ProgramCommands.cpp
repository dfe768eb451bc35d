/*
 * Registers, under menu item names, the actions that open the program's windows, and wires the
 * callbacks through which those windows open further ones. Nothing opens during install(); the
 * windows are made when a command or callback runs. Module windows go through ShowMPIForm under
 * the item's own name, while administration, lookup, entry and print windows are local objects
 * inside a callback. The lambdas hold TfrmMain, Tdm and Prompter by reference, so these must stay
 * alive as long as a command can run. The debtor action of the home page looks up commands that
 * install() registers and obeys their enabled state.
 */
#include "ProgramCommands.h"

#include "AppError.h"
#include "CommandShortcut.h"
#include "DataGrid.h"
#include "DeliveryBillService.h"
#include "Prompter.h"
#include "ReportDataSetBuilder.h"
#include "TfrmBillReport.h"

#include "Tdm.h"
#include "TfrmGroup.h"
#include "TfrmInitSys.h"
#include "TfrmMain.h"
#include "TfrmSQL.h"
#include "TfrmSXCH.h"
#include "TfrmSXCHBill.h"
#include "TfrmSXSK.h"
#include "TfrmSXSKBill.h"
#include "TfrmSysSet.h"
#include "TfrmUI.h"
#include "TfrmViewSKDetail.h"

#include "PickerComboBox.h"
#include "StatisticsFilter.h"
#include "TfrmBillLRSum.h"
#include "TfrmCustomerStatement.h"
#include "TfrmDaySale.h"
#include "TfrmDaySaleBill.h"
#include "TfrmEmpSum.h"
#include "TfrmKhSum.h"
#include "TfrmMonthSale.h"
#include "TfrmMonthSaleBill.h"
#include "TfrmSXCHDetail.h"
#include "TfrmSpLR.h"
#include "TfrmUserManager.h"
#include "TfrmYearSale.h"
#include "TfrmYearSaleBill.h"
#include "TfrmYsGetCount.h"
#include "TfrmZlCustom.h"
#include "TfrmZlEmployee.h"
#include "TfrmZlSp.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QSqlQuery>
#include <QTabWidget>

namespace {
// A command that opens its module window in a tab (or brings the open one forward).
template <typename Window>
void moduleCommand(TfrmMain &main, Tdm &dm, Prompter &prompter, const char *item)
{
    const QString name = QString::fromLatin1(item);
    // The name is captured by value because this function has long returned when the command runs.
    // The same name serves as command and as tab key.
    main.setCommand(name, [&main, &dm, &prompter, name] {
        main.ShowMPIForm(name, [&dm, &prompter] { return new Window(dm, prompter); });
    });
}

// The print window over a stored delivery note: its header and its lines in their order.
void printStoredNote(Tdm &dm, Prompter &prompter, const QString &billCode, QWidget *parent)
{
    DeliveryBillService bills(dm);
    QSqlQuery header = bills.headerQuery(billCode);
    const ReportDataSet master = ReportDataSetBuilder::fromQuery(header);
    // A code without a stored header stops here, before the lines are read; past this check row 0,
    // which ShowReport is given below, exists.
    if (master.rows.isEmpty())
        throw AppError(QStringLiteral("单据不存在，原因：没保存或已被删除。"));
    QSqlQuery lines = bills.linesQuery(billCode);
    TfrmBillReport report(dm, prompter, parent);
    report.ShowReport(btSXCH, master, 0, ReportDataSetBuilder::fromQuery(lines));
}
} // namespace

bool ProgramCommands::openCustomerStatement(TfrmMain &main, Tdm &dm, Prompter &prompter,
                                            const QString &cusCode, const QString &cusName)
{
    const QString name = QStringLiteral("mmCusStatement");
    const QAction *command = main.command(name);
    // A command that is missing and one that is disabled are treated alike, and both are settled
    // before a tab is touched.
    if (!command || !command->isEnabled())
        return false;
    main.ShowMPIForm(name, [&dm, &prompter] { return new TfrmCustomerStatement(dm, prompter); });
    // The window is taken from the current tab, not from the factory above, because the factory
    // does not run when the statement is already open. The cast gives null if the tab holds
    // another type.
    auto *window =
        qobject_cast<TfrmCustomerStatement *>(main.moduleWindow(main.tabs()->currentIndex()));
    if (!window)
        return false;
    // Applied after opening, so a statement that was already open changes to this customer as
    // well.
    window->showCustomer(cusCode, cusName);
    return true;
}

void ProgramCommands::install(TfrmMain &main, Tdm &dm, Prompter &prompter)
{
    // F1 in an entry or list window opens the manual, as the main window's command does (and
    // only while the operator may use it).
    CommandShortcut::setHelp([&main] { main.runCommand(QStringLiteral("mmHelp")); });
    // The help action refers to the main window, so it is removed when that window is destroyed;
    // otherwise F1 would call into a dead object.
    QObject::connect(&main, &QObject::destroyed, [] { CommandShortcut::setHelp(nullptr); });
    // The enabled state of this command also decides whether the delivery-note entry window may
    // add products.
    moduleCommand<TfrmZlSp>(main, dm, prompter, "mmSpInfo");
    moduleCommand<TfrmZlCustom>(main, dm, prompter, "mmCustom");
    moduleCommand<TfrmZlEmployee>(main, dm, prompter, "mmEmp");
    moduleCommand<TfrmUserManager>(main, dm, prompter, "mmOperMan");

    // 对账分析: the statements and statistics; the day, month and year items each offer the
    // totals of whole notes and of products.
    moduleCommand<TfrmSXCHDetail>(main, dm, prompter, "mmSXCHDetail");
    // installHomePage() runs this item and casts the resulting tab to TfrmYsGetCount, so name and
    // window type must change in both places together.
    moduleCommand<TfrmYsGetCount>(main, dm, prompter, "mmYs");
    // openCustomerStatement() opens the same window under the same name with a factory of its own;
    // a different name there would not find this command.
    moduleCommand<TfrmCustomerStatement>(main, dm, prompter, "mmCusStatement");
    moduleCommand<TfrmSpLR>(main, dm, prompter, "mmSpLR");
    moduleCommand<TfrmBillLRSum>(main, dm, prompter, "mmBillLR");
    moduleCommand<TfrmDaySaleBill>(main, dm, prompter, "N3");
    moduleCommand<TfrmDaySale>(main, dm, prompter, "N5");
    moduleCommand<TfrmMonthSaleBill>(main, dm, prompter, "N6");
    moduleCommand<TfrmMonthSale>(main, dm, prompter, "N7");
    moduleCommand<TfrmYearSaleBill>(main, dm, prompter, "N10");
    moduleCommand<TfrmYearSale>(main, dm, prompter, "N12");
    moduleCommand<TfrmKhSum>(main, dm, prompter, "mmkhsum");
    moduleCommand<TfrmEmpSum>(main, dm, prompter, "mmEmpSum");
    // The administration windows are modal.
    main.setCommand(QStringLiteral("mmSysSet"), [&main, &dm, &prompter] {
        TfrmSysSet window(dm, prompter, &main);
        prompter.runDialog(window);
        // Runs once the dialog has closed, so that title and home page show what was changed in
        // it.
        main.refreshTitle();
        main.refreshHomePage();
    });
    main.setCommand(QStringLiteral("mmSQL"), [&main, &dm, &prompter] {
        TfrmSQL window(dm, prompter, &main);
        prompter.runDialog(window);
    });
    main.setCommand(QStringLiteral("mmClean"), [&main, &dm, &prompter] {
        TfrmInitSys window(dm, prompter, &main);
        prompter.runDialog(window);
        main.refreshTitle();
        main.refreshHomePage();
    });

    // The receipt list opens its receipts in the receipt window, whose labels follow the list's
    // column titles.
    main.setCommand(QStringLiteral("mmSK"), [&main, &dm, &prompter] {
        main.ShowMPIForm(QStringLiteral("mmSK"), [&dm, &prompter] {
            auto *list = new TfrmSXSK(dm, prompter);
            list->setPrintWindow([&dm, &prompter, list](const QString &code) {
                TfrmBillReport report(dm, prompter, list);
                // Model and current row are read at the moment of printing, not when the callback
                // is set.
                report.ShowReport(btSXSK, code, *list->model(), list->grid()->currentRow());
            });
            list->setEntryWindow([&dm, &prompter, list](const QString &code, TOpType mode) {
                TfrmSXSKBill entry(dm, prompter, list);
                entry.setCaptionGrid(list->grid());
                // The code is used only for editing and viewing; a mode other than otAdd and
                // otEdit opens the receipt for viewing.
                if (mode == otAdd)
                    entry.AddRecord();
                else if (mode == otEdit)
                    entry.EditRecord(code);
                else
                    entry.ViewRecord(code);
            });
            return list;
        });
    });

    // The delivery-note list opens its notes in the entry window; the product picker there may
    // add products only for operators who may manage them.
    main.setCommand(QStringLiteral("mmSXCH"), [&main, &dm, &prompter] {
        main.ShowMPIForm(QStringLiteral("mmSXCH"), [&main, &dm, &prompter] {
            auto *list = new TfrmSXCH(dm, prompter);
            list->setEntryWindow([&main, &dm, &prompter, list](const QString &code, TOpType mode) {
                // Looked up each time an entry window opens, so the current permission counts. A
                // missing command means no adding of products.
                const QAction *products = main.command(QStringLiteral("mmSpInfo"));
                TfrmSXCHBill entry(dm, prompter, products && products->isEnabled(), list);
                entry.setCaptionGrids(list->grid(), list->detailGrid());
                // The callback refers to the local entry window, which ends with the enclosing
                // lambda; it must not be kept beyond that window.
                entry.setPrintWindow([&dm, &prompter, &entry](const QString &billCode) {
                    // Prints what is stored under the code, so a note without a stored header
                    // raises the AppError of printStoredNote().
                    printStoredNote(dm, prompter, billCode, &entry);
                });
                if (mode == otAdd)
                    entry.AddRecord();
                else if (mode == otEdit)
                    entry.EditRecord(code);
                else
                    entry.ViewRecord(code);
            });
            list->setPrintWindow([&dm, &prompter, list](const QString &code) {
                TfrmBillReport report(dm, prompter, list);
                report.ShowReport(btSXCH, code, *list->model(), list->grid()->currentRow());
            });
            list->setBatchPrintWindow([&dm, &prompter, list](const QList<int> &rows) {
                TfrmBillReport report(dm, prompter, list);
                // The row numbers refer to the list's model as it stands at this call.
                report.ShowBatchReport(*list->model(), rows);
            });
            list->setReceiptWindow([&dm, &prompter, list](const QString &billCode,
                                                          const QString &customer,
                                                          const QString &amount) {
                TfrmSXSKBill receipt(dm, prompter, list);
                // The note's code, customer and amount are handed over before AddRecord() starts
                // the new receipt.
                receipt.prefill(billCode, customer, amount);
                receipt.AddRecord();
            });
            list->setReceiptHistoryWindow([&dm, &prompter, list](const QString &billCode) {
                TfrmViewSKDetail history(dm, prompter, list);
                // Must be set before runDialog(), which comes back only when the window is closed.
                history.FBusBillCode = billCode;
                prompter.runDialog(history);
            });
            return list;
        });
    });

    // The lookup lists, each a modal window on its list number.
    const QList<QPair<const char *, int>> lookupLists = {
        {"mmColor", 1},     {"mmPinPai", 2}, {"mmSpKG", 3},  {"mmDW", 6},
        {"mmMoneyType", 7}, {"mmShType", 8}, {"mmCarNO", 9},
    };
    for (const auto &list : lookupLists) {
        // Copied out of the loop and captured by value, since the command runs after the table is
        // gone. The number is the list's own, not its position: "mmDW" stands fourth but opens
        // list 6.
        const int type = list.second;
        main.setCommand(QString::fromLatin1(list.first), [&main, &dm, &prompter, type] {
            TfrmGroup window(dm, prompter, &main);
            window.ShowME(type);
        });
    }
}

void ProgramCommands::installHomePage(TfrmUI &home, TfrmMain &main, Tdm &dm, Prompter &prompter)
{
    // A debtor of the dashboard: that customer's statement; an operator who may not use the
    // statement gets the receivables statistics of that customer over all dates instead,
    // through the menu command so that its permission applies.
    home.setDebtorOpener([&main, &dm, &prompter](const QString &code, const QString &name) {
        // True means the statement is open and filtered, so the receivables statistics below are
        // only the fallback.
        if (openCustomerStatement(main, dm, prompter, code, name))
            return;
        const QAction *command = main.command(QStringLiteral("mmYs"));
        // Checked here so that an operator with neither permission gets a message instead of a
        // click without effect.
        if (!command || !command->isEnabled()) {
            prompter.ShowError(TfrmUI::permissionMessage(), QStringLiteral("错误提示"));
            return;
        }
        main.runCommand(QStringLiteral("mmYs"));
        // Valid only after runCommand(), which makes the statistics the current tab, whether new
        // or already open.
        auto *window =
            qobject_cast<TfrmYsGetCount *>(main.moduleWindow(main.tabs()->currentIndex()));
        if (!window)
            return;
        QCheckBox *check = window->filterCheck(StatisticsField::Customer);
        PickerComboBox *box = window->filterBox(StatisticsField::Customer);
        auto *from = window->findChild<QDateEdit *>(QStringLiteral("dDate1"));
        auto *to = window->findChild<QDateEdit *>(QStringLiteral("dDate2"));
        // The controls are checked together before the first change, so a window lacking one of
        // them stays open with its filters untouched.
        if (!check || !box || !from || !to)
            return;
        check->setChecked(true);
        // This filter works with the customer's name; the code is used only by the statement.
        box->setText(name);
        // The later of the two dates wins: a minimum of 1752-09-14 gives 1900-01-01, a minimum of
        // 2000-01-01 stays 2000-01-01. The start is thus never below what the field accepts.
        from->setDate(qMax(from->minimumDate(), QDate(1900, 1, 1)));
        to->setDate(dm.today());
        // Comes last, so that the query runs with customer and both dates in place.
        window->RefreshRecord();
    });
}
