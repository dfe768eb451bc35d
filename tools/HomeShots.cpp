// Renders the home page (a new account set with its guide, then a year of business with the
// dashboard), the receipt list, and Qt's own dialogs and menus as the program sets them up, at
// 1280 x 800: home-shots <output folder>. Run under xvfb-run for the dialogs.
#include "DialogPrompter.h"
#include "HomeDashboardWidget.h"
#include "InstallationFiles.h"
#include "ProgramCommands.h"
#include "ScriptedPrompter.h"
#include "Session.h"
#include "Settings.h"
#include "StartUp.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TfrmMain.h"
#include "TfrmSXSK.h"
#include "TfrmUI.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <cstdio>

namespace {
// Pictures the home page twice from one temporary account set, first empty and then after
// fillYear() has stored a year of notes and receipts, so the order of these steps in main() must
// stay. The receipt list, two Qt dialogs and two context menus follow. shoot() lets settle() run
// the event loop before each grab; the menus are opened with popup() and grabbed directly.
QString g_out;

// Runs for the whole time given, not just until the queue is empty, so that timers and late
// repaints are caught too.
void settle(int ms = 300)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

void shoot(QWidget &w, const QString &name)
{
    w.show();
    settle();
    w.grab().save(g_out + QLatin1Char('/') + name + QStringLiteral(".png"));
    std::printf("%s\n", qPrintable(name));
    // Output to a pipe or file is buffered; flushing keeps the last finished picture visible if a
    // later step aborts.
    std::fflush(stdout);
}

// Each call builds a new main window, so the page reflects what is stored at that moment.
void shootHome(Tdm &dm, Prompter &prompter, const QString &name)
{
    TfrmMain main(dm, prompter);
    ProgramCommands::install(main, dm, prompter);
    TfrmUI *home = nullptr;
    // The page is created by the callback, which also stores the pointer used further down.
    main.ShowMPIForm(QStringLiteral("TfrmUI"), [&] {
        home = new TfrmUI(main, dm, prompter);
        ProgramCommands::installHomePage(*home, main, dm, prompter);
        return home;
    });
    main.setGeometry(0, 0, 1280, 800);
    main.show();
    if (home->dashboard()) {
        QSignalSpy loaded(home->dashboard(), &HomeDashboardWidget::loaded);
        // Returns when the data has arrived or after 20 seconds; the picture is taken in both
        // cases.
        loaded.wait(20000);
    }
    shoot(main, name);
    if (home->dashboard()) {
        // A click on the first debtor opens its receivables.
        if (auto *debtors =
                home->dashboard()->findChild<QTableWidget *>(QStringLiteral("tvDebtors"));
            debtors && debtors->rowCount() > 0) {
            // Emitting the signal runs the connected code without having to work out a mouse
            // position.
            Q_EMIT debtors->cellClicked(0, 0);
            shoot(main, name + QStringLiteral("-debtor"));
        }
    }
}

// A shop's year: customers of a town, a few notes a week, most paid within a month or two.
void fillYear(Tdm &dm, const QDate &today)
{
    TestDataBuilder data(dm);
    const QStringList customers = {"城东五金店", "平安超市",   "老王饭店",   "新华书店",
                                   "红星建材",   "顺发批发部", "阳光幼儿园", "河西小卖部"};
    // Codes are padded to five digits, K00001 to K00008; the notes below rebuild them with the
    // same pattern.
    for (int i = 0; i < customers.size(); ++i)
        data.customer(QStringLiteral("K%1").arg(i + 1, 5, 10, QLatin1Char('0')))
            .name(customers[i])
            .add();
    // A fixed seed repeats the same sequence in each run; the dates still move with `today`.
    QRandomGenerator rng(20261214);
    for (int month = 11; month >= 0; --month) {
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-month);
        // Business grows over the year: 3 to 6 notes in the oldest month, 6 to 9 in the current
        // one.
        const int notes = 3 + rng.bounded(4) + (11 - month) / 3;
        for (int n = 0; n < notes; ++n) {
            // Offsets of 0 to 27 give days 1 to 28, which every month has. In the current month
            // the limit is today's day, so no note lies in the future.
            const QDate day = first.addDays(rng.bounded(qMin(28, month == 0 ? today.day() : 28)));
            const QString cus = QStringLiteral("K%1").arg(rng.bounded(customers.size()) + 1, 5, 10,
                                                          QLatin1Char('0'));
            const QByteArray amount = QByteArray::number(300 + rng.bounded(4000));
            const QString code =
                data.note().customer(cus).date(day).amount(amount.constData()).audited().add();
            // Of the ten values, 0 to 4 pay in full, 5 and 6 pay half, rounded down (4299 gives
            // 2149), and 7 to 9 pay nothing. Notes of the current month stay unpaid.
            const int paid = rng.bounded(10);
            if (paid < 7 && month > 0) {
                const QByteArray part =
                    QByteArray::number(paid < 5 ? amount.toInt() : amount.toInt() / 2);
                // Paid 20 to 49 days after the note, but not later than today.
                data.receipt(code)
                    .date(qMin(day.addDays(20 + rng.bounded(30)), today))
                    .amount(part.constData())
                    .audited()
                    .add();
            }
        }
    }
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StartUp::applyAppearance(app);
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(g_out);
    QTemporaryDir dir;
    const QString appPath = dir.path() + QLatin1Char('/');
    InstallationFiles::ensure(appPath, QStringLiteral("masterkey"));
    Session session;
    session.AppPath = appPath;
    session.CurrentDBName = InstallationFiles::DefaultAccountSetName;
    session.CurrentUserCode = QStringLiteral("admin");
    session.CurrentUserName = QStringLiteral("admin");
    Settings settings(appPath);
    ScriptedPrompter prompter;
    Tdm dm(session, settings);
    if (!dm.DataModuleCreate())
        return 1;

    shootHome(dm, prompter, QStringLiteral("home-new"));
    fillYear(dm, dm.today());
    shootHome(dm, prompter, QStringLiteral("home-dashboard"));

    TfrmSXSK receipts(dm, prompter);
    receipts.resize(1280, 740);
    shoot(receipts, QStringLiteral("TfrmSXSK"));

    // Qt's own dialogs and menus, with the program's set-up.
    QDir files(dir.path());
    files.mkpath(QStringLiteral("导出"));
    for (const char *name : {"客户资料.xls", "商品资料.xlsx", "送货单.pdf"}) {
        // One byte is enough, as the files only have to appear in the chooser. Its first filter
        // admits Excel files, so the PDF is not listed.
        QFile f(dir.path() + QLatin1Char('/') + QString::fromUtf8(name));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    QFileDialog chooser(nullptr, QStringLiteral("打开要导入的EXCEL文件"), dir.path(),
                        QStringLiteral("Excel 文件 (*.xls *.xlsx);;所有文件 (*)"));
    DialogPrompter::prepareFileDialog(chooser);
    chooser.setViewMode(QFileDialog::Detail);
    chooser.resize(900, 520);
    chooser.show();
    // The chooser reads the folder in the background, so it gets more time than other windows.
    settle(1500);
    shoot(chooser, QStringLiteral("file-chooser"));
    chooser.hide();

    QPrinter printer;
    // The dialog works on the printer passed by pointer, so the printer is declared first and
    // outlives it.
    QPrintDialog print(&printer);
    shoot(print, QStringLiteral("print-dialog"));
    print.hide();

    QLineEdit edit;
    edit.setText(QStringLiteral("城东五金店"));
    edit.resize(300, 30);
    edit.show();
    // Selected before the menu is built, because that is when Cut and Copy are enabled or
    // disabled.
    edit.selectAll();
    QMenu *menu = edit.createStandardContextMenu();
    // popup() returns at once, where exec() would block until the menu is closed.
    menu->popup(QPoint(100, 100));
    settle();
    menu->grab().save(g_out + QStringLiteral("/edit-context-menu.png"));
    std::printf("edit-context-menu\n");
    // The grid's own menu: shown at the grid, as a right click shows it.
    receipts.show();
    if (QMenu *gridMenu = receipts.findChild<QMenu *>()) {
        gridMenu->popup(receipts.mapToGlobal(QPoint(300, 300)));
        settle();
        gridMenu->grab().save(g_out + QStringLiteral("/grid-context-menu.png"));
        std::printf("grid-context-menu\n");
    }
    return 0;
}
