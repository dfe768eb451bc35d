/*
 * Edits the stored connection settings of the database server. The constructor fills the fields
 * from Settings, and save() checks them, writes them back and closes the dialog. User name, port
 * and password sit in a group that starts hidden; setExtended() shows or hides it, on the "more"
 * button or when a check fails. The window opens no connection itself, so the new values take
 * effect only where Settings is read again.
 */
#include "TfrmNetConfig.h"

#include "AppError.h"
#include "Prompter.h"
#include "Settings.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TfrmNetConfig::TfrmNetConfig(Settings &settings, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_settings(settings), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmNetConfig"));
    setWindowTitle(QStringLiteral("服务器配置程序"));

    auto *lbServer = new QLabel(QStringLiteral("请输入服务器端电脑的IP地址或计算机名称"), this);
    // The fields show exactly what the connection reads, so saving without a change changes
    // nothing.
    m_edtServer = new QLineEdit(settings.readString(Settings::Key::ServerIP), this);
    m_edtServer->setObjectName(QStringLiteral("edtServer"));
    lbServer->setBuddy(m_edtServer);

    m_edtUser = new QLineEdit(settings.readString(Settings::Key::LoginName), this);
    m_edtUser->setObjectName(QStringLiteral("edtUser"));
    m_edtPort = new QLineEdit(settings.readString(Settings::Key::ServerPort), this);
    m_edtPort->setObjectName(QStringLiteral("edtPort"));
    // Admits digits and an empty field while typing; save() is what refuses the empty field.
    m_edtPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edtPort));
    m_edtPwd = new QLineEdit(settings.serverPassword(), this);
    m_edtPwd->setObjectName(QStringLiteral("edtPwd"));
    m_edtPwd->setEchoMode(QLineEdit::Password);
    // 42 is the character code of "*".
    m_edtPwd->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));

    m_rbLan = new QRadioButton(QStringLiteral("局域网服务器"), this);
    m_rbLan->setObjectName(QStringLiteral("rbLan"));
    m_rbLan->setChecked(true);

    m_more = new QGroupBox(QStringLiteral("数据库服务器"), this);
    auto *form = new QFormLayout(m_more);
    form->addRow(m_rbLan);
    form->addRow(QStringLiteral("数据库用户名："), m_edtUser);
    form->addRow(QStringLiteral("服务器端口号："), m_edtPort);
    form->addRow(QStringLiteral("SA用户密码："), m_edtPwd);

    auto *btnSave = new QPushButton(QStringLiteral("保存(&Y)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    auto *btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnMore = new QPushButton(QStringLiteral("更多(&M)..."), this);
    m_btnMore->setObjectName(QStringLiteral("btnMore"));
    // Push buttons in a QDialog are auto-default, so Enter in a text field could click one of
    // them; this turns that off.
    for (QPushButton *b : {btnSave, btnCancel, m_btnMore})
        b->setAutoDefault(false);
    connect(btnSave, &QPushButton::clicked, this, &TfrmNetConfig::save);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnMore, &QPushButton::clicked, this, &TfrmNetConfig::toggleMore);
    // The radio button was checked before this connection, so no signal comes for the starting
    // state. The save button is enabled from the start, which agrees with it.
    connect(m_rbLan, &QRadioButton::toggled, btnSave, &QPushButton::setEnabled);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btnMore);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    // Ties the window to the size its contents ask for, so it grows and shrinks by itself when the
    // group is shown or hidden. The user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(lbServer);
    layout->addWidget(m_edtServer);
    layout->addWidget(m_more);
    layout->addLayout(buttons);
    setExtended(false);
}

void TfrmNetConfig::setExtended(bool on)
{
    m_extended = on;
    m_more->setVisible(on);
}

void TfrmNetConfig::toggleMore()
{
    setExtended(!m_extended);
}

void TfrmNetConfig::save()
{
    if (!m_rbLan->isChecked())
        return;
    // Returns true for a filled field. Otherwise it warns, puts the focus on the field and returns
    // false, which ends save().
    const auto require = [this](QLineEdit *field, const QString &message) {
        if (!field->text().trimmed().isEmpty())
            return true;
        // The field may be in the hidden group, and a hidden field cannot be seen or take the
        // focus, so the group is opened first.
        setExtended(true);
        m_prompter.ShowWarning(message);
        field->setFocus();
        return false;
    };
    // The || stops at the first empty field, so one warning is shown per attempt, in the order
    // server, port, user name. The password is not checked and may be empty.
    if (!require(m_edtServer, QStringLiteral("服务器名或IP地址不能为空。")) ||
        !require(m_edtPort, QStringLiteral("请输入服务器端口号。")) ||
        !require(m_edtUser, QStringLiteral("数据库用户名不能为空。默认为：SYSDBA")))
        return;
    // The values are written one by one, and an AppError skips the writes after it. The dialog
    // then stays open with the typed values, so saving can be tried again.
    try {
        m_settings.writeString(Settings::Key::ServerIP, m_edtServer->text().trimmed());
        m_settings.writeString(Settings::Key::ServerPort, m_edtPort->text().trimmed());
        m_settings.writeString(Settings::Key::LoginName, m_edtUser->text().trimmed());
        m_settings.writeServerPassword(m_edtPwd->text().trimmed());
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
        return;
    }
    m_prompter.ShowInfo(QStringLiteral("服务器配置信息保存成功，请重新启动本软件。"));
    accept();
}
