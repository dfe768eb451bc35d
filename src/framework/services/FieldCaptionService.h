#pragma once

#include <QList>
#include <QString>

class Tdm;

// The captions users give to the columns of a table (SYSFIELDINFO), and the session's copy of
// them that the lists read when they open. Throws AppError with the database's message; shows
// nothing.
class FieldCaptionService
{
public:
    struct Caption
    {
        QString field;
        QString showName;
    };

    explicit FieldCaptionService(Tdm &dm);

    // Stores the captions of the table's fields, all or none; the session's copy follows once
    // they are stored.
    void save(const QString &tableName, const QList<Caption> &captions);

private:
    Tdm &m_dm;
};
