#pragma once

#include "TfrmBaseQueryManager.h"

// The report window without a query panel.
using TfrmBaseQueryNotLeftManager = TfrmBaseQueryManager;
