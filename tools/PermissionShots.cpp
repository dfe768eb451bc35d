// The operator window and the delivery-note list of an operator with a few rights, as PNGs, so
// that a developer can see what a limited operator is offered: permission-shots <output folder>.
#include "DataGrid.h"
#include "InstallationFiles.h"
#include "ProgramCommands.h"
#include "ScriptedPrompter.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>

namespace {
// Pending events are handled before the grab, so that a show, resize or row change made by the
// caller has been laid out. The path is printed whether or not the PNG could be written.
void save(QWidget &w, const QString &path)
{
    QApplication::processEvents();
    w.grab().save(path);
    std::printf("%s\n", qPrintable(path));
}
} // namespace

// Two passes run over one database: first the operator window as admin, then the note list as E01,
// who is added before either window is built. Exit code 2 means a missing argument, 1 a folder or
// database that could not be set up.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: permission-shots <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot make the folder %s\n", argv[1]);
        return 1;
    }
    // Declared before the session, settings and data module, so it is destroyed after them; its
    // destructor deletes the folder with the database in it.
    QTemporaryDir dir;
    Session session;
    session.AppPath = dir.path() + QLatin1Char('/');
    session.CurrentDBName = InstallationFiles::DefaultAccountSetName;
    session.CurrentUserCode = session.CurrentUserName = QStringLiteral("admin");
    InstallationFiles::ensure(session.AppPath, QStringLiteral("masterkey"));
    Settings settings(session.AppPath);
    ScriptedPrompter prompter;
    Tdm dm(session, settings);
    if (!dm.DataModuleCreate())
        return 1;
    // A clerk who writes and audits notes, but may not unaudit, settle or take money.
    TestDataBuilder(dm)
        .user(QStringLiteral("E01"))
        .name(QStringLiteral("店员小王"))
        .allowOnly({QStringLiteral("mmSXCH"), QStringLiteral("btnAdd"), QStringLiteral("btnMod"),
                    QStringLiteral("btnView"), QStringLiteral("btnConfir"),
                    QStringLiteral("mmAuditPage"), QStringLiteral("btnPrint")})
        .add();
    {
        // The admin's window lives in its own block and is gone before the session changes
        // operator.
        TfrmMain main(dm, prompter);
        ProgramCommands::install(main, dm, prompter);
        main.resize(1280, 800);
        main.show();
        main.runCommand(QStringLiteral("mmOperMan"));
        QWidget *window = main.moduleWindow(main.tabs()->currentIndex());
        // findChild gives null when no child has that type and name, hence the checks here and on
        // the tree and menus below.
        if (auto *grid = window->findChild<DataGrid *>(QStringLiteral("DBGrid")))
            grid->setCurrentRow(1);
        if (auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("tvPower")))
            tree->expandAll();
        save(main, out + QStringLiteral("/operators-admin.png"));
    }
    // Both fields are switched before the second main window is built and its commands installed,
    // so everything in that window is set up for E01.
    session.CurrentUserCode = QStringLiteral("E01");
    session.CurrentUserName = QStringLiteral("店员小王");
    TfrmMain main(dm, prompter);
    ProgramCommands::install(main, dm, prompter);
    main.resize(1280, 800);
    main.show();
    main.runCommand(QStringLiteral("mmSXCH"));
    QWidget *list = main.moduleWindow(main.tabs()->currentIndex());
    save(main, out + QStringLiteral("/notes-limited.png"));
    auto *more = list->findChild<QToolButton *>(QStringLiteral("btnSet"));
    QMenu *menu = more ? more->menu() : nullptr;
    if (menu) {
        // popup() returns at once, where exec() would wait for a choice and the grab would never
        // be reached. The point is the button's lower left corner in screen coordinates.
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
        QApplication::processEvents();
        save(*menu, out + QStringLiteral("/notes-limited-more.png"));
        menu->hide();
    }
    if (auto *popup = list->findChild<QMenu *>(QStringLiteral("PopupMenu"))) {
        popup->popup(list->mapToGlobal(QPoint(300, 200)));
        QApplication::processEvents();
        // A menu is a top-level window of its own and would be missing from a grab of the main
        // window, so the menu itself is saved.
        save(*popup, out + QStringLiteral("/notes-limited-popup.png"));
        popup->hide();
    }
    return 0;
}
