#pragma once
#include "DocumentListService.h"
#include "PagingStrip.h"
#include "TSearchObj.h"
#include "TfrmBaseBaseInfoLeftManager.h"

#include <QList>

class Prompter;
class Tdm;

// What the note and receipt lists share when they search: the left panel's choices as a search,
// and the loader that reads one page of the chosen statement.
namespace DocumentListPages {
// The field name is taken only when it is one of the window's own fields.
DocumentListService::Search search(const QList<TFieldObj> &fields, const QString &beginDate,
                                   const QString &endDate, const QString &fieldName,
                                   const QString &fieldValue, bool like, TBillState bs);
// Reads a page behind the wait window; a database error empties the page and is shown.
PagingStrip::PageLoader loader(Tdm &dm, Prompter &prompter, const ListStatement &statement);
} // namespace DocumentListPages
