#pragma once

#include <QIdentityProxyModel>

// Sits between Qt's file chooser and its file-system model. Qt writes the size, the folder type
// and the "date modified" column in the operating system's locale, which on a machine without
// Chinese locales gives "bytes", "Folder" and English month names; these columns are written
// in Chinese and in the program's own date format instead, whatever the system.
class FileDateProxyModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    using QIdentityProxyModel::QIdentityProxyModel;

    enum Column
    {
        SizeColumn = 1,
        TypeColumn = 2,
        DateColumn = 3
    };

    QVariant data(const QModelIndex &index, int role) const override;
};
