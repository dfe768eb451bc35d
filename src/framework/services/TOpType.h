#pragma once

// The mode of an entry window.
enum TOpType
{
    otAdd = 0,
    otEdit = 1,
    otView = 2
};
