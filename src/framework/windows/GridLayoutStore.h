#pragma once

#include <QString>

class DataGrid;

// Column order, widths and visibility of a window's grid, kept per window in
// GridDB/<window name>.db (section DBGridParams) beside the executable.
class GridLayoutStore
{
public:
    static QString filePath(const QString &appPath, const QString &windowName);
    // Writes the layout; only while the grid holds an open query. Errors are ignored.
    static void SaveDBGridCol(const QString &appPath, const QString &windowName, DataGrid *grid);
    // Restores the stored layout; columns wider than 800 pixels come back at 100. Without a
    // stored layout, or without an open query, every column gets width 100.
    static void GetDBGridCol(const QString &appPath, const QString &windowName, DataGrid *grid);
    // Every visible column at width 120, saved at once.
    static void restoreDefaultWidths(const QString &appPath, const QString &windowName,
                                     DataGrid *grid);
};
