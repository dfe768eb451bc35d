// A day of deliveries and collections driven through the real windows, with a PNG of each step, so
// that a developer can look at the document windows filled with believable data:
// document-shots <output folder>. The user's part in the pickers is played by the program.
#include "AppError.h"
#include "BillLinesGrid.h"
#include "ButtonEdit.h"
#include "DataGrid.h"
#include "InstallationFiles.h"
#include "RecordSetModel.h"
#include "ReportDataSetBuilder.h"
#include "ReportDocument.h"
#include "ReportEngine.h"
#include "ReportStoreService.h"
#include "ScriptedPrompter.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"
#include "TfrmBillReport.h"
#include "TfrmImPortReport.h"
#include "TfrmPrintBarCode.h"
#include "TfrmQueryPrice.h"
#include "TfrmSXCH.h"
#include "TfrmSXCHBill.h"
#include "TfrmSXSK.h"
#include "TfrmSXSKBill.h"
#include "TfrmSelectBill.h"
#include "TfrmSelectCustom.h"
#include "TfrmSelectEmp.h"
#include "TfrmSelectSp.h"
#include "TfrmViewSKDetail.h"
#include "Transaction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <cstdio>

namespace {
// The run builds a fresh account set in a temporary folder, then drives the entry, list, receipt,
// print and label windows through their own buttons and saves pictures under g_out. Later steps
// depend on earlier ones: the code of the first note is used again for its receipt, its history
// and its printouts. One ScriptedPrompter plays the user from start to end, and its handlers and
// answers have to be set before the click that needs them. writeNote() bundles the repeated note
// entry, shoot() takes the window pictures, and the print previews render their pages themselves.
QString g_out;

// Events are processed between show() and grab() so that pending layout and painting are done
// first. The name is also the file name, so a later shot of the same name replaces the earlier
// one: each note that opens the customer picker writes 02-customer-picker.png again.
void shoot(QWidget &w, const QString &name)
{
    w.show();
    QApplication::processEvents();
    w.grab().save(g_out + QLatin1Char('/') + name + QStringLiteral(".png"));
    std::printf("%s\n", qPrintable(name));
}

// The user's part in the pickers: the customer picker chooses the customer with the given code,
// the product picker the products with the given codes, the others their first row.
struct Pickers
{
    QString customer;
    QStringList products;

    // qobject_cast tells which picker has been opened. A dialog of another type gets no input and
    // hands back its result() as it stands, which for a QDialog nobody accepted is Rejected.
    int operator()(QDialog &dialog) const
    {
        if (auto *c = qobject_cast<TfrmSelectCustom *>(&dialog)) {
            c->load();
            // The row is found by customer code, so the sort order of the picker does not matter.
            c->grid()->setCurrentRow(c->model()->findRow(QStringLiteral("CUSCODE"), customer));
            shoot(*c, QStringLiteral("02-customer-picker"));
            c->choose();
        } else if (auto *s = qobject_cast<TfrmSelectSp *>(&dialog)) {
            s->load();
            for (const QString &code : std::as_const(products)) {
                const int row = s->model()->findRow(QStringLiteral("SPCODE"), code);
                // Select without Clear adds to the selection, so after the loop all the wanted
                // products are selected together; Rows widens the index in column 0 to the whole
                // row.
                s->grid()->view()->selectionModel()->select(s->model()->index(row, 0),
                                                            QItemSelectionModel::Select |
                                                                QItemSelectionModel::Rows);
            }
            shoot(*s, QStringLiteral("03-product-picker"));
            s->choose();
        } else if (auto *p = qobject_cast<TfrmQueryPrice *>(&dialog)) {
            shoot(*p, QStringLiteral("05-price-history"));
            p->choosePrice();
        } else if (auto *e = qobject_cast<TfrmSelectEmp *>(&dialog)) {
            e->load();
            e->choose();
        } else if (auto *b = qobject_cast<TfrmSelectBill *>(&dialog)) {
            b->load();
            shoot(*b, QStringLiteral("09-bill-picker"));
            b->choose(0);
        }
        return dialog.result();
    }
};

// Writes a note: customer, products with quantities, optionally money taken at entry.
QString writeNote(Tdm &dm, ScriptedPrompter &prompter, const QString &customer,
                  const QList<QPair<QString, QString>> &lines, const QString &received, bool audit,
                  const QString &shot = QString())
{
    Pickers pickers{customer, {}};
    for (const auto &l : lines)
        pickers.products << l.first;
    // Has to be set before the buttons are clicked, because the pickers are answered while click()
    // is still running. It stays in place after the function returns: the handler and bill pickers
    // of the receipts further down are answered by the Pickers of the last note written.
    prompter.anyDialog = pickers;
    TfrmSXCHBill w(dm, prompter, true);
    w.prepareAdd();
    // The named field is the line edit inside a ButtonEdit, so the button that opens the picker is
    // reached through its parent.
    qobject_cast<ButtonEdit *>(w.field("edtCusName")->parentWidget())->button()->click();
    w.productButton()->click();
    // Quantities go to the rows by position, lines[0] to row 0, not by product code. The rows are
    // there only once the product picker has been answered.
    for (int r = 0; r < lines.size(); ++r)
        w.grid()->setCellText(r, BillLinesGrid::ColSpQty, lines[r].second);
    w.field("edtGetedMoney")->setText(received);
    w.field("edtBillNote")->setText(QStringLiteral("上午送达"));
    w.RecalcGrid();
    if (!shot.isEmpty())
        shoot(w, shot);
    // Queued before the click, since the question comes up while the save is running; `audit` is
    // the reply to it.
    prompter.answers.enqueue(audit);
    w.saveButton()->click();
    // The window object lives until the function returns, so its code field can still be read
    // after the save.
    return w.field("edtBillCode")->text();
}

// Kept apart from main() so that an exception unwinds the windows, the data module and the
// temporary folder before main() prints its message. The return value is the exit code.
int run(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Without an argument the pictures go to "shots" below the current directory; mkpath() also
    // creates missing parents and accepts a folder that already exists.
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(g_out);
    // The folder is deleted with its contents when `dir` is destroyed. It is declared ahead of the
    // settings and the data module, which are therefore destroyed first, while their files still
    // exist.
    QTemporaryDir dir;
    const QString appPath = dir.path() + QLatin1Char('/');
    InstallationFiles::ensure(appPath, QStringLiteral("masterkey"));
    Session session;
    session.AppPath = appPath;
    Settings settings(appPath);
    ScriptedPrompter prompter;
    session.CurrentDBName = InstallationFiles::DefaultAccountSetName;
    Tdm dm(session, settings);
    if (!dm.DataModuleCreate())
        return 1;
    session.CurrentUserCode = QStringLiteral("admin");
    session.CurrentUserName = QStringLiteral("管理员");
    // The same name as employee Y001 inserted below, so the default refers to an employee on file.
    session.DefaultEmp = QStringLiteral("张师傅");

    {
        // The block ends the transaction before the first window opens, because the services
        // behind the windows open their own.
        Transaction tr(dm.database());
        const QList<QStringList> customers = {
            {"K0001", "城南百货商店", "城南路18号", "0571-88001234", "王经理"},
            {"K0002", "东风超市", "东风大道66号", "0571-88005678", "李老板"},
            {"K0003", "阳光便利店", "阳光小区3幢", "13800138000", "陈女士"},
        };
        // Values are bound by position, so the strings of a customer must keep the order of the
        // column list: c[2] is the address, c[3] the phone and c[4] the contact.
        for (const QStringList &c : customers)
            dm.exec(QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSADDR, CUSPHONE, "
                                   "CUSMAN, CUSSTATE) VALUES (?, ?, ?, ?, ?, TRUE)"),
                    {c[0], c[1], c[2], c[3], c[4]});
        const QList<QStringList> products = {
            {"S0001", "可口可乐 330ml", "330ml×24", "箱", "6901234567892", "可口可乐", "52", "46"},
            {"S0002", "农夫山泉 550ml", "550ml×24", "箱", "6921168509256", "农夫山泉", "30", "24"},
            {"S0003", "康师傅红烧牛肉面", "五连包", "提", "6920152400777", "康师傅", "16.5", "13"},
            {"S0004", "金龙鱼调和油 5L", "5L", "桶", "6948195800019", "金龙鱼", "69.9", "58"},
            {"S0005", "得力中性笔 0.5mm", "12支/盒", "盒", "6921734900012", "得力", "18", "12.6"},
            {"S0006", "蒙牛特仑苏有机纯牛奶礼盒", "250ml×12", "箱", "6923644268503", "蒙牛", "72.5",
             "61"},
        };
        // Bound by position as well. The last two strings are the delivery price and the purchase
        // price, so S0001 goes out at 52 and comes in at 46.
        for (const QStringList &p : products)
            dm.exec(
                QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, "
                               "SPOUTPRICE, SPINPRICE, SPSTATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                               "TRUE)"),
                {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]});
        dm.exec(QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE) VALUES "
                               "('Y001', '张师傅', TRUE)"));
        tr.commit();
    }

    // The entry windows as a clerk first sees them, at their own default size.
    {
        // Both windows are only shown, never saved, so the account set still holds no note when
        // the morning starts.
        TfrmSXCHBill w(dm, prompter, true);
        w.prepareAdd();
        shoot(w, QStringLiteral("00-note-first-opening"));
        TfrmSXSKBill r(dm, prompter);
        r.prepareAdd();
        shoot(r, QStringLiteral("00-receipt-first-opening"));
    }

    // Morning: three notes; the first paid in part at the door, the third left pending.
    const QString first = writeNote(
        dm, prompter, QStringLiteral("K0001"),
        {{"S0001", "10"}, {"S0002", "20"}, {"S0003", "15"}, {"S0004", "2"}, {"S0006", "1.5"}},
        QStringLiteral("500"), true, QStringLiteral("01-note-entry"));
    writeNote(dm, prompter, QStringLiteral("K0002"), {{"S0001", "30"}, {"S0005", "5"}},
              QStringLiteral("0"), true);
    writeNote(dm, prompter, QStringLiteral("K0003"), {{"S0002", "3"}}, QStringLiteral("0"), false);

    // A second note for the first customer takes last week's price from the history.
    {
        // This note is pictured but not saved, so it does not count among the ten of the day. The
        // same Pickers object also answers the price history opened by priceButton().
        prompter.anyDialog = Pickers{QStringLiteral("K0001"), {QStringLiteral("S0001")}};
        TfrmSXCHBill w(dm, prompter, true);
        w.prepareAdd();
        qobject_cast<ButtonEdit *>(w.field("edtCusName")->parentWidget())->button()->click();
        w.productButton()->click();
        // The price cell of the first line is made current before the click, so that the history
        // is asked for that line.
        w.grid()->setCurrentCell(0, BillLinesGrid::ColSpPrice);
        w.priceButton()->click();
        shoot(w, QStringLiteral("06-note-with-history-price"));
    }

    // The rest of the day's notes: ten in all, a few paid at the door.
    QStringList dayNotes;
    // The remainders spread the notes over three customers and six products. For i = 4 the
    // customer is K0002, the products are S0005 and S0001, and the quantities 6 and 1. The offset
    // of two keeps the two products of a note different. Money at the door is taken for i = 0, 3
    // and 6, which all fall to K0001.
    for (int i = 0; i < 7; ++i) {
        const QString customer = QStringLiteral("K000%1").arg(i % 3 + 1);
        const QString product = QStringLiteral("S000%1").arg(i % 6 + 1);
        const QString other = QStringLiteral("S000%1").arg((i + 2) % 6 + 1);
        dayNotes << writeNote(dm, prompter, customer,
                              {{product, QString::number(i + 2)}, {other, QStringLiteral("1")}},
                              i % 3 == 0 ? QStringLiteral("50") : QStringLiteral("0"), true);
    }

    // This window stays open to the end of the run; its model later supplies the amount due and
    // the data for the printed note.
    TfrmSXCH notes(dm, prompter);
    notes.resize(1280, 760);
    notes.RefreshRecord();
    shoot(notes, QStringLiteral("07-note-list"));

    // Afternoon: the rest of the first note is collected.
    {
        TfrmSXSKBill r(dm, prompter);
        const int row = notes.model()->findRow(QStringLiteral("BILLCODE"), first);
        // An amount that cannot be read counts as zero. At the listed prices the first note comes
        // to 520 + 600 + 247.5 + 139.8 + 108.75 = 1616.05, so after the 500 taken at the door
        // 1116.05 is still due.
        const Decimal due =
            notes.model()->decimal(row, QStringLiteral("YSMONEY")).value_or(Decimal()) -
            notes.model()->decimal(row, QStringLiteral("GETEDMONEY")).value_or(Decimal());
        // The customer is given as code and name joined by ")", the same form that is typed into
        // the customer field for the next receipt.
        r.prefill(first, QStringLiteral("K0001)城南百货商店"), due.format(session.MoneySet));
        r.prepareAdd();
        r.handlerEdit()->button()->click();
        r.field("edtNote")->setText(QStringLiteral("现金收讫"));
        shoot(r, QStringLiteral("08-receipt-entry"));
        prompter.answers.enqueue(true);
        r.saveButton()->click();
    }
    // A receipt for the second customer, picked in the bill picker.
    {
        TfrmSXSKBill r(dm, prompter);
        r.prepareAdd();
        // Filled in before the bill button is clicked, so that the picker opens with the customer
        // already known.
        r.customerEdit()->lineEdit()->setText(QStringLiteral("K0002)东风超市"));
        r.billEdit()->button()->click();
        // Entered after the bill has been picked, so that 1000 stands whatever the choice filled
        // in.
        r.field("edtMoney")->setText(QStringLiteral("1000"));
        // The question asked on saving is declined here, unlike for the other receipts.
        prompter.answers.enqueue(false);
        r.saveButton()->click();
    }
    // Three more receipts, five in the day: part payments of the afternoon's notes.
    for (int i = 0; i < 3; ++i) {
        TfrmSXSKBill r(dm, prompter);
        // Has to name the customer the note was written for: dayNotes[i] belongs to customer i % 3
        // + 1, so dayNotes[1] is a note of K0002.
        const QString customer = i % 3 == 0   ? QStringLiteral("K0001)城南百货商店")
                                 : i % 3 == 1 ? QStringLiteral("K0002)东风超市")
                                              : QStringLiteral("K0003)阳光便利店");
        r.prefill(dayNotes[i], customer, QStringLiteral("20"));
        r.prepareAdd();
        r.handlerEdit()->button()->click();
        prompter.answers.enqueue(true);
        r.saveButton()->click();
    }
    TfrmViewSKDetail history(dm, prompter);
    // Set before shoot() shows the window, so that it opens for the first note.
    history.FBusBillCode = first;
    shoot(history, QStringLiteral("10-receipt-history"));

    // The list was loaded before the receipts were saved; without a reload the evening picture
    // would repeat the midday amounts.
    notes.RefreshRecord();
    shoot(notes, QStringLiteral("11-note-list-evening"));
    TfrmSXSK receipts(dm, prompter);
    receipts.resize(1280, 700);
    receipts.RefreshRecord();
    shoot(receipts, QStringLiteral("12-receipt-list"));

    // Evening: the first note printed with each delivery-note template, the receipts with theirs,
    // and a sheet of labels; previews go to PNG and PDF files.
    {
        // Looked up again because the reload may have moved the note. The same index marks the
        // current row of the list and the record the report prints.
        const int row = notes.model()->findRow(QStringLiteral("BILLCODE"), first);
        notes.grid()->setCurrentRow(row);
        TfrmBillReport report(dm, prompter);
        report.prepareReport(btSXCH, first, ReportDataSetBuilder::fromModel(*notes.model()), row);
        shoot(report, QStringLiteral("13-print-window"));
        ReportStoreService store(dm);
        TfrmImPortReport import(store, prompter);
        shoot(import, QStringLiteral("13-template-import"));
        // `report` only supplies the number of templates. Each one is printed from a window of its
        // own, in which row r is made current before the run.
        for (int r = 0; r < report.model()->rowCount(); ++r) {
            TfrmBillReport one(dm, prompter);
            one.prepareReport(btSXCH, first, ReportDataSetBuilder::fromModel(*notes.model()), row);
            one.grid()->setCurrentRow(r);
            const QString stem = QStringLiteral("14-note-template%1").arg(r + 1);
            // Receives the finished document in place of a preview window. `stem` is captured by
            // value because the handler is stored and called later, in runReport(). Pages count
            // from 0 but file names from 1, so page 0 of the first template becomes
            // 14-note-template1-page1.png.
            one.platform().preview = [stem](const ReportDocument &doc) {
                for (int p = 0; p < doc.pageCount(); ++p)
                    ReportEngine::renderPage(doc, p, 110)
                        .save(g_out + QStringLiteral("/%1-page%2.png").arg(stem).arg(p + 1));
                ReportEngine::exportPdf(doc,
                                        g_out + QLatin1Char('/') + stem + QStringLiteral(".pdf"));
                std::printf("%s\n", qPrintable(stem));
                return false;
            };
            one.printfclosefrm = 1;
            one.runReport(TfrmBillReport::RunMode::Preview);
        }
    }
    {
        receipts.grid()->setCurrentRow(0);
        TfrmBillReport report(dm, prompter);
        // The bill code, the current row and the record index must all mean the same receipt, here
        // row 0.
        report.prepareReport(btSXSK, receipts.model()->text(0, QStringLiteral("BILLCODE")),
                             ReportDataSetBuilder::fromModel(*receipts.model()), 0);
        report.platform().preview = [](const ReportDocument &doc) {
            ReportEngine::renderPage(doc, 0, 110).save(g_out + QStringLiteral("/15-receipt.png"));
            return false;
        };
        report.printfclosefrm = 1;
        report.runReport(TfrmBillReport::RunMode::Preview);
    }
    {
        TfrmPrintBarCode labels(dm, prompter);
        // Replaces the Pickers left from the notes: the labels take every product the picker lists
        // instead of chosen codes.
        prompter.anyDialog = [](QDialog &dialog) {
            if (auto *s = qobject_cast<TfrmSelectSp *>(&dialog)) {
                s->load();
                s->selectAll();
                s->choose();
            }
            return dialog.result();
        };
        labels.addProducts();
        shoot(labels, QStringLiteral("16-label-window"));
        // The print window opened by "打印条码" previews its first pages.
        prompter.dialogs.enqueue([](QDialog &dialog) {
            auto *report = qobject_cast<TfrmBillReport *>(&dialog);
            // A dialog other than the print window is turned down with 0, the value of
            // QDialog::Rejected.
            if (!report)
                return 0;
            report->platform().preview = [](const ReportDocument &doc) {
                // At most three pages are saved; qMin keeps the loop within a shorter document.
                for (int p = 0; p < qMin(3, doc.pageCount()); ++p)
                    ReportEngine::renderPage(doc, p, 200)
                        .save(g_out + QStringLiteral("/16-label%1.png").arg(p + 1));
                return false;
            };
            report->printfclosefrm = 1;
            report->runReport(TfrmBillReport::RunMode::Preview);
            return report->result();
        });
        // Opens the print window while it runs, so the handler above has to be queued by now.
        labels.printLabels();
    }
    // Qt's own file chooser as the program shows it: Qt's Chinese translations, Chinese dates.
    {
        // Locale and translator come before the chooser is built, because its texts are fetched as
        // its widgets are created. If the translation file is not found, the chooser keeps its
        // untranslated texts.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        QTranslator translator;
        if (translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                            QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&translator);
        QFileDialog chooser(nullptr, QStringLiteral("导出到文件"), g_out);
        // A native chooser is drawn by the platform and not by Qt widgets, so grab() could not
        // picture it.
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setViewMode(QFileDialog::Detail);
        chooser.resize(760, 460);
        shoot(chooser, QStringLiteral("17-file-chooser"));
        QCoreApplication::removeTranslator(&translator);
    }
    // Messages shown during the run were only recorded; printing them reveals, for instance, why a
    // save was refused.
    for (const ScriptedPrompter::Message &m : std::as_const(prompter.messages))
        std::printf("  message: %s\n", qPrintable(m.text));
    return 0;
}
} // namespace

// AppError is caught first so that its fullText() is printed; either handler leads to exit code 1.
int main(int argc, char **argv)
{
    // A failure leaves a message instead of an unexplained abort.
    try {
        return run(argc, argv);
    } catch (const AppError &e) {
        std::fprintf(stderr, "document-shots: %s\n", qPrintable(e.fullText()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "document-shots: %s\n", e.what());
    }
    return 1;
}
