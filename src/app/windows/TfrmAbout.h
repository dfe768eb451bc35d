#pragma once

#include "TfrmBase.h"

// The about box: product line, version, the data folder (account sets, SysSet.ini, backups,
// layouts, templates) as a link that opens it, and a link to the maker's web site.
class TfrmAbout : public TfrmBase
{
    Q_OBJECT

public:
    TfrmAbout(const QString &homeUrl, const QString &dataFolder, QWidget *parent = nullptr);
};
