/*
 * Lets the user edit the stored key in a text box and writes it back through Settings. The
 * constructor fills the box from UKEY; save() rejects blank input, joins the lines and stores the
 * result. The dialog closes only after a successful write.
 */
#include "TfrmYunConfig.h"

#include "AppError.h"
#include "Prompter.h"
#include "Settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmYunConfig::TfrmYunConfig(Settings &settings, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_settings(settings), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmYunConfig"));
    setWindowTitle(QStringLiteral("云端服务器配置"));

    auto *label = new QLabel(QStringLiteral("请输入栖川软件云端身份验证密匙："), this);
    m_memKey = new QPlainTextEdit(settings.readString(Settings::Key::UKEY), this);
    m_memKey->setObjectName(QStringLiteral("memKey"));
    label->setBuddy(m_memKey);

    auto *btnSave = new QPushButton(QStringLiteral("保存配置"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    connect(btnSave, &QPushButton::clicked, this, &TfrmYunConfig::save);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_memKey);
    layout->addLayout(buttons);
    resize(460, 240);
}

void TfrmYunConfig::save()
{
    const QString text = m_memKey->toPlainText();
    // Input of nothing but spaces or line breaks stops here, so it cannot overwrite the stored
    // key.
    if (text.trimmed().isEmpty()) {
        m_prompter.ShowInfo(QStringLiteral("请输入密匙。"));
        return;
    }
    // "AB\r\nCD" becomes "ABCD". Spaces inside the key are kept; trimmed() removes only those at
    // the ends.
    QString oneLine = text;
    oneLine.remove(QStringLiteral("\r\n"));
    // A key pasted over several lines is stored as one line.
    oneLine.remove(QLatin1Char('\n'));
    oneLine.remove(QLatin1Char('\r'));
    try {
        m_settings.writeString(Settings::Key::UKEY, oneLine.trimmed());
    } catch (const AppError &e) {
        // The dialog stays open with the text intact, so saving can be tried again.
        m_prompter.ShowError(e.fullText());
        return;
    }
    m_prompter.ShowInfo(QStringLiteral("服务器配置信息保存成功，请重新启动本软件。"));
    accept();
}
