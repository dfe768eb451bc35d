/*
 * Turns the choices of a list window's search panel into a service search, and wraps a statement
 * into a loader that reads single pages of it.
 */
#include "DocumentListPages.h"

#include "AppError.h"
#include "Prompter.h"
#include "RecordSetModel.h"

namespace DocumentListPages {
DocumentListService::Search search(const QList<TFieldObj> &fields, const QString &beginDate,
                                   const QString &endDate, const QString &fieldName,
                                   const QString &fieldValue, bool like, TBillState bs)
{
    DocumentListService::Search s;
    s.beginDate = beginDate;
    s.endDate = endDate;
    for (const TFieldObj &f : fields) {
        // Case is ignored but the window's own spelling is kept: CUSNAME becomes CusName. Without
        // a match the name stays empty and adds no condition.
        if (f.FEnName.compare(fieldName.trimmed(), Qt::CaseInsensitive) == 0)
            s.fieldName = f.FEnName;
    }
    s.fieldValue = fieldValue;
    s.like = like;
    s.audited = bs == bsComfir ? 1 : bs == bsCancel ? 0 : -1;
    return s;
}

PagingStrip::PageLoader loader(Tdm &dm, Prompter &prompter, const ListStatement &statement)
{
    // The statement is copied, whereas dm and prompter are references and must outlive the loader.
    return [&dm, &prompter, statement](RecordSetModel &rows, int pageIndex, int pageSize) {
        WaitScope wait(prompter);
        try {
            DocumentListService::readPage(dm, rows, statement, pageIndex, pageSize);
        } catch (const AppError &e) {
            rows.clear();
            prompter.ShowError(e.fullText(), QStringLiteral("错误提示"));
        }
    };
}
} // namespace DocumentListPages
