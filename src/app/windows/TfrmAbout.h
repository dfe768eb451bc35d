#pragma once

#include "TfrmBase.h"

// The about box: product line, version, the data folder (SysSet.ini, backups, layouts, templates,
// and in the local mode the account sets) as a link that opens it, where the account sets live in
// the server modes, and a link to the maker's web site.
class TfrmAbout : public TfrmBase
{
    Q_OBJECT

public:
    // accountSetPlace: where the account sets are when they are not in the data folder (the
    // server modes); empty in the local mode.
    TfrmAbout(const QString &homeUrl, const QString &dataFolder,
              const QString &accountSetPlace = QString(), QWidget *parent = nullptr);

    // The line telling where the account sets of a connection mode are; empty for the local
    // mode, whose sets are in the data folder.
    static QString accountSetPlace(int dbType, const QString &server, const QString &serverDir);
};
