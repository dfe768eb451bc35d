/*
 * Lets an operator choose a name, enter a password and log in, and fills the session on success.
 * Opening the name list, by mouse, key or code, passes through UserListBox::showPopup(), which
 * calls fillUserList() to read the names afresh. login() checks the entry through m_credentials,
 * writes the session fields and accepts the window; done() then makes sure that m_canLogin
 * survives only an accepted window.
 */
#include "TfrmLogin.h"

#include "AppError.h"
#include "FieldLengths.h"
#include "Prompter.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"
#include "TfrmGetPassWord.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The operator list is read from the database each time it opens, however it is opened.
class UserListBox : public QComboBox
{
public:
    // beforePopup must hold a function, as showPopup() calls it without checking.
    UserListBox(std::function<void()> beforePopup, QWidget *parent)
        : QComboBox(parent), m_beforePopup(std::move(beforePopup))
    {}
    void showPopup() override
    {
        // The callback runs before the list is drawn, so the popup already shows the new names.
        m_beforePopup();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_beforePopup;
};
} // namespace

TfrmLogin::TfrmLogin(Tdm &dm, Session &session, Settings &settings, Prompter &prompter,
                     QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_session(session), m_settings(settings), m_prompter(prompter),
      m_credentials(dm)
{
    setObjectName(QStringLiteral("TfrmLogin"));
    setWindowTitle(QStringLiteral("系统登陆"));

    auto *banner = new QLabel(QStringLiteral("栖川销售送货单软件"), this);
    banner->setObjectName(QStringLiteral("lbTitle"));
    banner->setAlignment(Qt::AlignCenter);
    banner->setStyleSheet(QStringLiteral(
        "background: #77b9f9; color: white; font-size: 18px; font-weight: bold; padding: 14px;"));

    m_cbbUserName = new UserListBox([this] { fillUserList(); }, this);
    m_cbbUserName->setObjectName(QStringLiteral("cbbUserName"));
    m_cbbUserName->setMinimumWidth(200);
    const QString lastUser = m_session.LastLoginUser.trimmed();
    // The last operator is offered without reading the database. When there is none the box stays
    // empty, and login() asks for a name.
    if (!lastUser.isEmpty())
        m_cbbUserName->addItem(lastUser);

    m_edtPassWord = new QLineEdit(this);
    m_edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    m_edtPassWord->setEchoMode(QLineEdit::Password);
    m_edtPassWord->setMaxLength(OperatorCredentialService::PasswordMaxLength);
    // Enter in the password field reaches the window, which presses the default button.
    setOwnEnterAction(m_edtPassWord);

    auto *lbUser = new QLabel(QStringLiteral("操作员"), this);
    lbUser->setObjectName(QStringLiteral("lbUserName"));
    lbUser->setBuddy(m_cbbUserName);
    auto *lbPassWord = new QLabel(QStringLiteral("密    码"), this);
    lbPassWord->setObjectName(QStringLiteral("lbPassWord"));
    lbPassWord->setBuddy(m_edtPassWord);
    auto *form = new QFormLayout;
    form->addRow(lbUser, m_cbbUserName);
    form->addRow(lbPassWord, m_edtPassWord);

    auto *lbNote = new QLabel(QStringLiteral("初次使用密码为空，请直接点击登陆！"), this);
    lbNote->setObjectName(QStringLiteral("lbNote"));
    // The target "#" leads nowhere; the link exists only to raise linkActivated.
    auto *lbGetPassWord =
        new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(QStringLiteral("找回密码")), this);
    lbGetPassWord->setObjectName(QStringLiteral("lbGetPassWord"));
    lbGetPassWord->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                           Qt::LinksAccessibleByKeyboard);
    connect(lbGetPassWord, &QLabel::linkActivated, this, [this] { openRecovery(); });

    m_btnLogin = new QPushButton(QStringLiteral("登 陆(&L)"), this);
    m_btnLogin->setObjectName(QStringLiteral("btnLogin"));
    m_btnLogin->setDefault(true);
    auto *btnExit = new QPushButton(QStringLiteral("退 出(&C)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    // Otherwise this button would become the default one when it gets the focus, in place of the
    // login button.
    btnExit->setAutoDefault(false);
    connect(m_btnLogin, &QPushButton::clicked, this, &TfrmLogin::login);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    auto *links = new QHBoxLayout;
    links->addWidget(lbNote);
    links->addStretch();
    links->addWidget(lbGetPassWord);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnLogin);
    buttons->addWidget(btnExit);

    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(24, 12, 24, 12);
    inner->addLayout(form);
    inner->addLayout(links);
    inner->addSpacing(8);
    inner->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);
    layout->addLayout(inner);
    resize(400, 230);
}

void TfrmLogin::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // Focus goes to the password on every show, since the name is often filled in already.
    m_edtPassWord->setFocus();
}

bool TfrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    // The operator is chosen, never typed: a key press opens the list instead. Tab still moves on.
    if (watched == m_cbbUserName && event->type() == QEvent::KeyPress) {
        // Returning true swallows the key, so the box neither changes its selection nor searches
        // by letter. Enter and Escape open the list as well.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab) {
            openUserList();
            return true;
        }
    }
    // Turning the wheel over the closed box would otherwise switch the operator unnoticed.
    if (watched == m_cbbUserName && event->type() == QEvent::Wheel)
        return true;
    return TfrmBase::eventFilter(watched, event);
}

void TfrmLogin::fillUserList()
{
    // Remembered before clear() empties the box, so that the choice can be restored below.
    const QString current = m_cbbUserName->currentText();
    QStringList names;
    try {
        names = m_credentials.loginNames();
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("读取操作员列表失败：") + e.fullText());
        // The old entries remain, and showPopup() goes on to open the list with them.
        return;
    }
    m_cbbUserName->clear();
    m_cbbUserName->addItems(names);
    // With "B" chosen and the names "A" and "B" read, index 1 is selected again. A name that has
    // disappeared gives -1, which leaves the box without a choice, and login() then asks for one.
    m_cbbUserName->setCurrentIndex(m_cbbUserName->findText(current));
}

void TfrmLogin::openUserList()
{
    m_cbbUserName->setFocus();
    // This also refreshes the names, because the box is a UserListBox.
    m_cbbUserName->showPopup();
}

void TfrmLogin::login()
{
    const QString name = m_cbbUserName->currentText().trimmed();
    if (name.isEmpty()) {
        m_prompter.ShowInfo(QStringLiteral("操作员名称不能为空。"));
        openUserList();
        return;
    }
    // Two kinds of failure are kept apart: an empty result means a wrong name or password, while
    // an AppError means that the check itself could not be carried out.
    std::optional<OperatorCredentialService::LoginResult> result;
    try {
        // The scope ends with the try block, so the wait is over before any message below is
        // shown.
        WaitScope wait(m_prompter);
        // Spaces around the typed password are dropped and do not count.
        result = m_credentials.login(name, m_edtPassWord->text().trimmed());
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("登录失败：") + e.fullText());
        return;
    }
    if (!result) {
        m_prompter.ShowInfo(QStringLiteral("操作员或密码不正确。"));
        // The rejected password is selected so that typing replaces it.
        m_edtPassWord->selectAll();
        m_edtPassWord->setFocus();
        return;
    }
    // From here on the login has succeeded. The typed password is removed from the field, and the
    // session receives the hash from the result instead.
    m_edtPassWord->clear();
    m_session.CurrentUserName = name;
    m_session.CurrentUserCode = result->userCode;
    m_session.CurrentUserPassword = result->passwordHash;
    m_canLogin = true;
    // Set apart from the settings file, so the running program knows the name even if writing it
    // fails.
    m_session.LastLoginUser = name;
    try {
        m_settings.writeString(Settings::Key::LastLoginUser, name);
    } catch (const AppError &e) {
        // Only the preselected name of the next login is lost; the login itself stands.
        m_prompter.ShowWarning(QStringLiteral("登录的操作员未能记入设置文件：") + e.fullText());
    }
    accept();
}

void TfrmLogin::openRecovery()
{
    // The window lives on the stack and is destroyed when this function returns, before its
    // parent.
    TfrmGetPassWord recovery(m_dm, m_prompter, this);
    m_prompter.runDialog(recovery);
}

void TfrmLogin::done(int result)
{
    // QDialog's accept() and reject() both end in done(), so this one place covers leaving by
    // button or Esc. A cancelled window also withdraws the permission left by an earlier login in
    // the same object.
    if (result != Accepted)
        m_canLogin = false;
    TfrmBase::done(result);
}
