#pragma once

#include "Session.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The captions the designer shows beside the column names of 主表 and 从表 (BILLCODE 单据编号):
// the user's own captions of SYSFIELDINFO first (the spare FIELD1 to FIELD5 get their meaning
// there), then the system's names of the columns. Templates keep referring to the column names.
class ReportFieldCaptions
{
public:
    // The system's caption of a column name (upper case); empty when it has none.
    static QString builtIn(const QString &field);
    // Captions of the given fields; `tables` are the SYSFIELDINFO tables to look in, first
    // match wins. Fields without any caption are left out.
    static QMap<QString, QString> forFields(const QStringList &fields, const QStringList &tables,
                                            const QList<FieldCaption> &user);
};
