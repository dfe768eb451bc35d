/*
 * Runs one input dialog and passes its answer through checks for empty, non-numeric and too small
 * values before anything is stored. The setting is written first and the session follows only if
 * that succeeds, so a failed write leaves the session's page size unchanged.
 */
#include "PageSizeQuestion.h"

#include "AppError.h"
#include "Prompter.h"
#include "Session.h"
#include "Tdm.h"

std::optional<QString> PageSizeQuestion::ask(Tdm &dm, Prompter &prompter, Settings::Key key)
{
    Session &session = dm.session();
    const QString answer = prompter.inputText(
        QStringLiteral("修改页记录"),
        QStringLiteral("请输入每页显示的行数,视个人电脑网络环境而定\n\r建议取值500以下，"
                       "大于此数值容易造成加载过慢或死机等"),
        false, QString::number(session.iPageSize));
    // Empty or blank input ends the question without a message.
    if (answer.trimmed().isEmpty())
        return std::nullopt;
    bool ok = false;
    const int size = answer.trimmed().toInt(&ok);
    if (!ok) {
        prompter.ShowError(QStringLiteral("设置错误：") +
                           QStringLiteral("“%1”不是有效的整数。").arg(answer.trimmed()));
        return std::nullopt;
    }
    // 1 itself is accepted; 0 and negative numbers are refused.
    if (size < 1) {
        prompter.ShowInfo(QStringLiteral("请输入一个大于1的整数"));
        return std::nullopt;
    }
    try {
        dm.settings().writeInteger(key, size);
    } catch (const AppError &e) {
        prompter.ShowError(QStringLiteral("设置错误：") + e.fullText());
        return std::nullopt;
    }
    session.iPageSize = size;
    return answer.trimmed();
}
