/*
 * Replaces the display text of the size, type and date columns and passes other roles and columns
 * on to the base class, as it does when the source is not a QFileSystemModel.
 */
#include "FileDateProxyModel.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QLocale>

QVariant FileDateProxyModel::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (!files || role != Qt::DisplayRole)
        return QIdentityProxyModel::data(index, role);
    // The file model knows only its own indexes, so the proxy index is mapped before it is asked.
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
    case SizeColumn:
        if (files->isDir(source))
            return QString();
        // Units step by 1024 with one decimal, so 1536 bytes show as 1.5 kB.
        return QLocale().formattedDataSize(files->size(source), 1,
                                           QLocale::DataSizeTraditionalFormat);
    case TypeColumn:
        if (files->isDir(source))
            return QStringLiteral("文件夹");
        break;
    case DateColumn: {
        const QDateTime modified = files->lastModified(source);
        return modified.isValid() ? modified.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                  : QString();
    }
    default:
        break;
    }
    return QIdentityProxyModel::data(index, role);
}
