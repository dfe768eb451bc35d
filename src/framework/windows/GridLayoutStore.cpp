/*
 * Turns a grid's columns into a small text file per window and back again. Saving writes one line
 * per column in visual order; restoring parses those lines, sorts them by position, matches them
 * with the columns of the open query and hands the merged list to the grid in one call. The query
 * must be open before a stored layout can be applied, because the fields come from the grid's
 * current columns.
 */
#include "GridLayoutStore.h"

#include "DataGrid.h"
#include "IniFile.h"
#include "RecordSetModel.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {
const QString kSection = QStringLiteral("DBGridParams");
}

QString GridLayoutStore::filePath(const QString &appPath, const QString &windowName)
{
    return appPath + QStringLiteral("GridDB/") + windowName + QStringLiteral(".db");
}

void GridLayoutStore::SaveDBGridCol(const QString &appPath, const QString &windowName,
                                    DataGrid *grid)
{
    if (!grid || !grid->model() || !grid->model()->isOpen())
        return;
    QDir().mkpath(appPath + QStringLiteral("GridDB"));
    // One line per column in visual order: field=position,width,visible.
    QByteArray text = "[" + kSection.toUtf8() + "]\n";
    int position = 0;
    for (const DataGrid::Column &c : grid->columns()) {
        text += c.field.toUtf8() + '=' + QByteArray::number(position++) + ',' +
                QByteArray::number(c.width) + ',' + (c.visible ? '1' : '0') + '\n';
    }
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // write leaves the previous layout in place.
    QSaveFile file(filePath(appPath, windowName));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
        file.commit();
    }
}

void GridLayoutStore::GetDBGridCol(const QString &appPath, const QString &windowName,
                                   DataGrid *grid)
{
    if (!grid || !grid->model())
        return;
    QList<DataGrid::Column> columns = grid->columns();
    const IniFile file(filePath(appPath, windowName));
    if (!grid->model()->isOpen() || !file.exists()) {
        // Only the widths are reset here; order, titles and visibility go back as the grid
        // reported them.
        for (DataGrid::Column &c : columns)
            c.width = grid->startingColumnWidth(c.field);
        grid->applyColumns(columns);
        return;
    }
    struct Stored
    {
        int position;
        DataGrid::Column column;
    };
    QList<Stored> stored;
    for (const QString &key : file.readSectionKeys(kSection)) {
        const QStringList parts = file.readString(kSection, key, QString()).split(QLatin1Char(','));
        // A line without exactly three parts is skipped, and its column is then treated as one the
        // file does not know.
        if (parts.size() != 3)
            continue;
        DataGrid::Column c;
        c.field = key.toUpper();
        c.width = parts[1].toInt();
        // toInt gives 0 for text that is no number, so such a width becomes 100, as do -5 and 900,
        // while 800 is kept.
        if (c.width > 800 || c.width <= 0)
            c.width = 100;
        c.visible = parts[2].trimmed() == QStringLiteral("1");
        stored.append({parts[0].toInt(), c});
    }
    // The sort is stable, so columns with equal positions keep the order in which their keys were
    // read.
    std::stable_sort(stored.begin(), stored.end(),
                     [](const Stored &a, const Stored &b) { return a.position < b.position; });
    // Stored columns first, in their order; columns the file does not know keep their design.
    QList<DataGrid::Column> result;
    // Going through the stored list on the outside gives the result its order. A stored field that
    // the query no longer has finds no partner and drops out.
    for (const Stored &s : stored) {
        for (const DataGrid::Column &c : columns) {
            if (c.field.compare(s.column.field, Qt::CaseInsensitive) == 0) {
                DataGrid::Column restored = s.column;
                // The grid's own spelling replaces the upper-case key, because the check for known
                // columns below compares names with case.
                restored.field = c.field;
                result.append(restored);
            }
        }
    }
    for (const DataGrid::Column &c : columns) {
        bool known = false;
        for (const DataGrid::Column &r : result)
            known = known || r.field == c.field;
        if (!known)
            result.append(c);
    }
    grid->applyColumns(result);
}

void GridLayoutStore::restoreDefaultWidths(const QString &appPath, const QString &windowName,
                                           DataGrid *grid)
{
    if (!grid || !grid->model() || !grid->model()->isOpen())
        return;
    QList<DataGrid::Column> columns = grid->columns();
    // Hidden columns keep their width, and the order is left as it is.
    for (DataGrid::Column &c : columns) {
        if (c.visible)
            c.width = 120;
    }
    grid->applyColumns(columns);
    SaveDBGridCol(appPath, windowName, grid);
}
