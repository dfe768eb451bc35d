#pragma once

#include "TfrmBase.h"

// The about box: product line, version and a link to the maker's web site.
class TfrmAbout : public TfrmBase
{
    Q_OBJECT

public:
    explicit TfrmAbout(const QString &homeUrl, QWidget *parent = nullptr);
};
