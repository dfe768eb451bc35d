#include "DataModuleWindows.h"

#include "AppError.h"
#include "IdleTracker.h"
#include "Prompter.h"
#include "Tdm.h"

bool DataModuleWindows::open(Tdm &dm, Prompter &prompter)
{
    try {
        {
            WaitScope wait(prompter);
            dm.connectAccountSet();
        }
        WaitScope wait(prompter, QStringLiteral("正在载入软件环境信息......"));
        dm.InitVar();
    } catch (const AppError &e) {
        prompter.ShowError(e.fullText(), QStringLiteral("错误提示"));
        return false;
    }
    if (!dm.findChild<IdleTracker *>(QString(), Qt::FindDirectChildrenOnly))
        new IdleTracker(dm);
    return true;
}

int DataModuleWindows::PageQuery(Tdm &dm, Prompter &prompter, RecordSetModel &model,
                                 const QString &sql, int PageIndex)
{
    WaitScope wait(prompter);
    try {
        dm.PageQuery(model, sql, PageIndex);
    } catch (const AppError &e) {
        prompter.ShowError(e.fullText(), QStringLiteral("错误提示"));
    }
    return PageIndex;
}

QString DataModuleWindows::GetAutoCode(Tdm &dm, Prompter &prompter, const QString &ATableName,
                                       const QString &AFieldName, const QString &ABillCodeHeader)
{
    try {
        return dm.GetAutoCode(ATableName, AFieldName, ABillCodeHeader);
    } catch (const AppError &e) {
        prompter.ShowInfo(e.message(), QStringLiteral("友情提示"));
        return QString();
    }
}
