/*
 * Lists the account sets of a catalogue database and lets the user enter one, create or delete
 * one, or change its password. prepare() has to run first: it chooses the connection by the
 * session's DBType, and LoadMultiDB() then fills the grid through m_model. The handlers read the
 * selected row through currentRow() and currentValue(); creating, deleting and changing a password
 * go through m_sets and load the list again. Entering writes the chosen name and server folder to
 * the session and sets m_canLogin, the flag by which done() decides whether the catalogue
 * connection outlives the window.
 */
#include "TfrmSelectDB.h"

#include "AppError.h"
#include "DateTextDelegate.h"
#include "DirectoryClient.h"
#include "FirebirdConnection.h"
#include "InstallationFiles.h"
#include "Prompter.h"
#include "Session.h"
#include "Settings.h"
#include "TfrmAddDB.h"
#include "TfrmNetConfig.h"
#include "TfrmYunConfig.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Positions of the columns in the result of AccountSetService::listSql(), so the order there and
// here must agree. ColId and ColPwd are hidden in the grid but still read from the model when a
// set is deleted or its password changed.
enum Column
{
    ColId = 0,
    ColPwd = 1,
    ColName = 2,
    ColDate = 3,
    ColNote = 4
};
}

// Session, settings and prompter are kept as references and must outlive the window. Nothing is
// connected here; that waits for prepare().
TfrmSelectDB::TfrmSelectDB(Session &session, Settings &settings, Prompter &prompter,
                           QWidget *parent)
    : TfrmBase(parent), m_session(session), m_settings(settings), m_prompter(prompter),
      m_sets(session.AppPath)
{
    setObjectName(QStringLiteral("TfrmSelectDB"));
    setWindowTitle(QStringLiteral("账套文件管理"));

    auto *banner = new QLabel(QStringLiteral("请选择要进入的账套"), this);
    banner->setObjectName(QStringLiteral("lbBanner"));
    banner->setStyleSheet(QStringLiteral(
        "background: #77b9f9; color: white; font-size: 16px; font-weight: bold; padding: 10px;"));

    m_model = new QSqlQueryModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // setItemDelegate() does not take ownership, so the grid is made the parent and deletes the
    // delegate with itself.
    m_grid->setItemDelegate(new DateTextDelegate(m_grid));
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { enterAccountSet(); });

    // Push buttons in a dialog are auto-default, so the focused one would take Enter. With that
    // turned off, Enter stays with the login button, which is made the default below.
    auto makeButton = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setMinimumSize(120, 32);
        b->setAutoDefault(false);
        return b;
    };
    m_btnLogin = makeButton(QStringLiteral("btnLogin"), QStringLiteral("登陆当前账套"));
    m_btnLogin->setDefault(true);
    m_btnAdd = makeButton(QStringLiteral("btnAdd"), QStringLiteral("建立新的账套"));
    m_btnDel = makeButton(QStringLiteral("btnDel"), QStringLiteral("删除选中账套"));
    m_btnModPwd = makeButton(QStringLiteral("btnModPwd"), QStringLiteral("修改账套密码"));
    auto *btnClose = makeButton(QStringLiteral("btnClose"), QStringLiteral("退出"));
    connect(m_btnLogin, &QPushButton::clicked, this, &TfrmSelectDB::enterAccountSet);
    connect(m_btnAdd, &QPushButton::clicked, this, &TfrmSelectDB::addAccountSet);
    connect(m_btnDel, &QPushButton::clicked, this, &TfrmSelectDB::deleteAccountSet);
    connect(m_btnModPwd, &QPushButton::clicked, this, &TfrmSelectDB::changePassword);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_btnLogin);
    buttons->addSpacing(12);
    buttons->addWidget(m_btnAdd);
    buttons->addWidget(m_btnDel);
    buttons->addWidget(m_btnModPwd);
    buttons->addStretch();
    buttons->addWidget(btnClose);

    auto *body = new QHBoxLayout;
    body->addWidget(m_grid, 1);
    body->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(banner);
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(10, 0, 10, 0);
    inner->addLayout(body);
    layout->addLayout(inner);
    resize(640, 380);

    // Only stored here and called while connecting, so a replacement given to setDirectoryLookup()
    // before prepare() is the one used.
    m_lookup = [](const QString &host) { return DirectoryClient::fetchDataDir(host); };
}

// Static, with all it needs passed in, so it also works without a TfrmSelectDB. A type other than
// 929 and 912 opens nothing, which lets prepare() call it after a failure in any mode.
void TfrmSelectDB::showConfigWindow(int dbType, Settings &settings, Prompter &prompter,
                                    QWidget *parent)
{
    if (dbType == 929) {
        TfrmNetConfig config(settings, prompter, parent);
        prompter.runDialog(config);
    } else if (dbType == 912) {
        TfrmYunConfig config(settings, prompter, parent);
        prompter.runDialog(config);
    }
}

TfrmSelectDB::~TfrmSelectDB() = default;

// True means that the catalogue was connected, not that the list could be read: LoadMultiDB()
// shows its own error and leaves the grid empty. After a failed server connection the settings
// window opens, but the connection is not tried again in this call; the result is still false.
bool TfrmSelectDB::prepare()
{
    m_canLogin = false;
    const int dbType = m_session.DBType;
    try {
        switch (dbType) {
        case 326:
            // False means the user has just declined the rebuild, so no further message is needed.
            if (!connectLocalOrRebuild())
                return false;
            break;
        case 929:
        // Creating, deleting and password changes are for the local mode. The last two test the
        // account set's file with QFile::exists(), which looks at paths this machine can reach.
        case 912:
            m_btnAdd->hide();
            m_btnDel->hide();
            m_btnModPwd->hide();
            if (dbType == 929)
                ConnToNetFirebird();
            else
                ConnToYunFirebird();
            break;
        default:
            m_prompter.ShowWarning(QStringLiteral("没有该软件连接类型"));
            return false;
        }
    } catch (const AppError &e) {
        m_prompter.ShowWarning(e.fullText(), QStringLiteral("系统警告"));
        showConfigWindow(dbType, m_settings, m_prompter, this);
        return false;
    }
    LoadMultiDB();
    return true;
}

// Recovers from a catalogue that is present but does not open: ask, rebuild, connect again. Errors
// of the rebuild or of the second connection are not caught here; an AppError from them ends in
// prepare() as a warning.
bool TfrmSelectDB::connectLocalOrRebuild()
{
    try {
        ConnToLocalFireBird();
        return true;
    } catch (const AppError &e) {
        // With no catalogue file there is nothing to rename and keep, so the original error goes
        // on to prepare() unchanged.
        if (!QFile::exists(m_sets.managementPath()))
            throw;
        // A damaged catalogue would hide every account set of the folder.
        // The engine's text, if any, stays last, on the question's detail line.
        const AppError reason(QStringLiteral("账套列表文件无法打开：") + e.message() +
                                  QStringLiteral("\n是否根据数据文件夹中的账套文件重建账套列表？"
                                                 "原文件将改名保留。"),
                              e.detail());
        if (!m_prompter.AskYesNo(reason.fullText()))
            return false;
    }
    {
        // The inner block ends the WaitScope before the second connection and the closing message,
        // so it covers the rebuild alone.
        WaitScope wait(m_prompter, QStringLiteral("正在重建账套列表，请稍后......"));
        InstallationFiles::rebuildManagement(m_session.AppPath, m_settings.defaultPassword());
    }
    ConnToLocalFireBird();
    m_prompter.ShowInfo(QStringLiteral("账套列表已重建，账套密码为默认密码。"));
    return true;
}

// Catches every exception type only to clear m_canLogin, then passes it on. A failed connection
// thus can't leave the flag set from earlier.
void TfrmSelectDB::ConnToLocalFireBird()
{
    try {
        m_sets.connectLocal();
    } catch (...) {
        m_canLogin = false;
        throw;
    }
}

// The session's HostedKey is filled here because LoadMultiDB() later hands it to listSql(). The
// looked-up folder is joined to the file name without a separator, so it must end with one:
// "D:/data/" gives "D:/data/Mutildb.FDB", while "D:/data" would give "D:/dataMutildb.FDB".
void TfrmSelectDB::ConnToNetFirebird()
{
    m_session.HostedKey = m_settings.readString(Settings::Key::UKEY);
    const LanServerConfig c = LanServerConfig::read(m_settings);
    m_serverDir = m_lookup(c.serverIp);
    try {
        m_sets.connectWith(ConnectionParams::lan(c.password, c.loginName, c.serverIp, c.serverPort,
                                                 m_serverDir + QStringLiteral("Mutildb.FDB")));
    } catch (...) {
        m_canLogin = false;
        throw;
    }
}

// Takes the host from the parsed key instead of the LAN settings. The folder rule of
// ConnToNetFirebird() holds here too, and m_serverDir is kept for enterAccountSet().
void TfrmSelectDB::ConnToYunFirebird()
{
    m_session.HostedKey = m_settings.readString(Settings::Key::UKEY);
    const HostedKey key = HostedKey::parse(m_session.HostedKey);
    m_serverDir = m_lookup(key.host);
    try {
        m_sets.connectWith(
            ConnectionParams::hosted(key, m_serverDir + QStringLiteral("Mutildb.FDB")), true);
    } catch (...) {
        m_canLogin = false;
        throw;
    }
}

// Can be called again at any time while connected. An AppError is shown and not thrown, so callers
// carry on with an empty, closed list. After a successful load the first row is selected, whatever
// was selected before.
void TfrmSelectDB::LoadMultiDB()
{
    WaitScope wait(m_prompter, QStringLiteral("正在载入账套，请稍后......"));
    closeList();
    try {
        QSqlQuery q(m_sets.database());
        if (!q.exec(AccountSetService::listSql(m_session.DBType, m_session.HostedKey)))
            throw DatabaseError(q.lastError());
        m_model->setQuery(std::move(q));
        // The model may fetch rows in blocks, and rowCount() counts only those fetched. Reading to
        // the end makes the count complete for the row checks elsewhere.
        while (m_model->canFetchMore())
            m_model->fetchMore();
        m_listOpen = true;
        // closeList() cleared the model and its header texts with it, so headers, hidden columns
        // and widths are set after every load.
        m_model->setHeaderData(ColName, Qt::Horizontal, QStringLiteral("账套名称"));
        m_model->setHeaderData(ColDate, Qt::Horizontal, QStringLiteral("建立日期"));
        m_model->setHeaderData(ColNote, Qt::Horizontal, QStringLiteral("账套说明"));
        m_grid->setColumnHidden(ColId, true);
        m_grid->setColumnHidden(ColPwd, true);
        m_grid->setColumnWidth(ColName, 100);
        m_grid->setColumnWidth(ColDate, 110);
        m_grid->setColumnWidth(ColNote, 230);
        if (m_model->rowCount() > 0)
            m_grid->selectRow(0);
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("读取账套管理文件失败。") + e.fullText());
    }
}

// Clearing the model also releases its query on the catalogue connection. m_listOpen tells a list
// that was not read from one that was read and is empty.
void TfrmSelectDB::closeList()
{
    m_model->clear();
    m_listOpen = false;
}

// Gives -1 when there is no open list or no row. With rows but no current cell it gives 0, so the
// first row counts as chosen.
int TfrmSelectDB::currentRow() const
{
    if (!m_listOpen || m_model->rowCount() == 0)
        return -1;
    const QModelIndex index = m_grid->currentIndex();
    return index.isValid() ? index.row() : 0;
}

// Without a row the text is empty, and toInt() on it would give 0. Handlers therefore check for a
// row before they use the id.
QString TfrmSelectDB::currentValue(int column) const
{
    const int row = currentRow();
    return row < 0 ? QString() : m_model->index(row, column).data().toString();
}

void TfrmSelectDB::enterAccountSet()
{
    if (currentRow() < 0) {
        // A reason is looked up only for a list that was read and is empty. If reading failed,
        // LoadMultiDB() has already shown why.
        const QString reason =
            m_listOpen ? AccountSetService::emptyListReason(m_session.DBType, m_session.HostedKey)
                       : QString();
        m_prompter.ShowError(QStringLiteral("当前没有账套信息，不能进入系统。") +
                             (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason));
        return;
    }
    const QString name = currentValue(ColName).trimmed();
    if (name.isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("请选择一个账套。"));
        return;
    }
    // All three values must be set before accept(), because accept() runs done(), which would
    // close the catalogue connection if m_canLogin were still false. In local mode m_serverDir was
    // never filled and the session gets an empty folder.
    m_session.ServerDataDir = m_serverDir.trimmed();
    m_session.CurrentDBName = name;
    m_canLogin = true;
    accept();
}

// The list is loaded again whatever the dialog's result, so a cancelled dialog costs just one more
// query.
void TfrmSelectDB::addAccountSet()
{
    TfrmAddDB add(m_sets, m_prompter, m_settings.defaultPassword(), this);
    m_prompter.runDialog(add);
    LoadMultiDB();
}

// The common guard of deleting and changing a password; only the text for a row without a name
// differs. A name of blanks counts as missing.
bool TfrmSelectDB::checkCurrentRow(const QString &noNameMessage)
{
    if (currentRow() < 0) {
        m_prompter.ShowWarning(QStringLiteral("当前没有账套信息。"));
        return false;
    }
    if (currentValue(ColName).trimmed().isEmpty()) {
        m_prompter.ShowWarning(noNameMessage);
        return false;
    }
    return true;
}

// Confirmation comes first, then the password, then the removal; up to the call of remove() each
// return leaves everything as it was.
void TfrmSelectDB::deleteAccountSet()
{
    if (!checkCurrentRow(QStringLiteral("请在列表中选择一个账套后点删除账套。")))
        return;
    // A copy is taken because LoadMultiDB() replaces the model's rows, and the closing message
    // still needs the name.
    const QString name = currentValue(ColName).trimmed();
    // A file that vanished behind the program's back leaves a row that leads nowhere; it may go.
    const bool vanished = !QFile::exists(m_sets.accountSetPath(name));
    // Only the question differs for a vanished file; the password is asked for in both cases.
    if (vanished) {
        if (!m_prompter.AskYesNo(QStringLiteral("当前选中的账套文件不存在，是否从账套列表中移除该"
                                                "账套：[ ") +
                                 name + QStringLiteral(" ]")))
            return;
    } else if (!m_prompter.AskYesNo(QStringLiteral("是否真的要删除当前选中的账套文件：[ ") + name +
                                    QStringLiteral(" ]"))) {
        return;
    }
    const QString typed =
        m_prompter.inputText(QStringLiteral("账套密码"),
                             QStringLiteral("输入账套密码:(默认为 ") +
                                 m_settings.defaultPassword() + QStringLiteral(")"),
                             true);
    if (!AccountSetService::passwordMatches(currentValue(ColPwd), typed)) {
        m_prompter.ShowWarning(QStringLiteral("您提供的账套密码不正确，不能删除。"));
        return;
    }
    try {
        // A blank setting falls back to a folder under appPath(), which must end with a separator:
        // "C:/App/" gives "C:/App/Backup".
        QString backupDir = m_settings.readString(Settings::Key::AutoDir).trimmed();
        if (backupDir.isEmpty())
            backupDir = m_settings.appPath() + QStringLiteral("Backup");
        QString backup;
        // Failure can arrive in two ways, as false or as an AppError, and each has its own
        // message. In both cases the old list stays in the grid if remove() was what failed.
        if (!m_sets.remove(currentValue(ColId).toInt(), name, backupDir, &backup)) {
            m_prompter.ShowError(QStringLiteral("删除账套失败。"));
            return;
        }
        LoadMultiDB();
        // An empty path means there is no backup to name; the reloaded list is then the only
        // answer.
        if (!backup.isEmpty())
            m_prompter.ShowInfo(QStringLiteral("账套 [ ") + name +
                                QStringLiteral(" ] 已删除，删除前的备份保存在：") +
                                QDir::toNativeSeparators(backup));
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("删除账套发生错误:") + e.fullText());
    }
}

// All three passwords are asked for before any is checked. The two new entries are compared first,
// then the old password with the stored value.
void TfrmSelectDB::changePassword()
{
    if (!checkCurrentRow(QStringLiteral("请选择一个账套。")))
        return;
    const QString name = currentValue(ColName).trimmed();
    if (!QFile::exists(m_sets.accountSetPath(name))) {
        m_prompter.ShowError(QStringLiteral("当前选中的账套文件不存在。"));
        return;
    }
    const QString title = QStringLiteral("账套密码");
    const QString oldPassword =
        m_prompter.inputText(title,
                             QStringLiteral("请输入旧密码：(默认为 ") +
                                 m_settings.defaultPassword() + QStringLiteral(")"),
                             true);
    const QString newPassword = m_prompter.inputText(title, QStringLiteral("请输入新密码："), true);
    const QString again = m_prompter.inputText(title, QStringLiteral("请再次输入新密码："), true);
    // Compared without outer blanks, just as the password is handed over below: "abc " and "abc"
    // count as the same.
    if (newPassword.trimmed() != again.trimmed()) {
        m_prompter.ShowWarning(QStringLiteral("两次输入的新密码不一样，请重新输入。"));
        return;
    }
    if (!AccountSetService::passwordMatches(currentValue(ColPwd), oldPassword)) {
        m_prompter.ShowWarning(QStringLiteral("输入的账套旧密码不正确，请重试。"));
        return;
    }
    try {
        // LoadMultiDB() selects row 0, so the position is kept to return to it. The check against
        // rowCount() covers a shorter or unread list: with row 3, five rows select it again, while
        // none leave the selection alone.
        const int row = currentRow();
        m_sets.changePassword(currentValue(ColId).toInt(), newPassword.trimmed());
        LoadMultiDB();
        if (row < m_model->rowCount())
            m_grid->selectRow(row);
        m_prompter.ShowInfo(QStringLiteral("该账套的新密码修改成功，请记住新密码。"));
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("修改失败：") + e.fullText());
    }
}

// Both accept() and reject() pass through here. The list is closed first, so that the model holds
// no query on the connection when it is disconnected.
void TfrmSelectDB::done(int result)
{
    closeList();
    // The catalogue connection stays open for the data module only when an account set was
    // chosen.
    if (!m_canLogin)
        m_sets.disconnect();
    TfrmBase::done(result);
}
