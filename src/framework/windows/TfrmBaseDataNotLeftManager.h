#pragma once

#include "TfrmBaseDataManager.h"

// The document list without the search panel.
class TfrmBaseDataNotLeftManager : public TfrmBaseDataManager
{
    Q_OBJECT

public:
    using TfrmBaseDataManager::TfrmBaseDataManager;
};
