#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// The program's fixed texts of dates and times. They never depend on the system's locale: the
// same texts go into SQL literals, document codes, file names and edit fields. An invalid date or
// time gives an empty text.

// "2024-03-05"
QString DateText(const QDate &date);
// "08:05:09"
QString TimeText(const QTime &time);
// "2024-03-05 08:05:09"; the date alone when the time is exactly midnight, which is how creation
// and change times that carry only a day are stored.
QString DateTimeText(const QDateTime &dateTime);
// "20240305", the date part of document codes.
QString CompactDateText(const QDate &date);
// The date of a text written exactly as yyyy-MM-dd after trimming; an invalid date otherwise.
QDate ParseDateText(const QString &text);
// "2024-03-05 08_05_09": file names cannot hold ":".
QString BackupStampText(const QDateTime &dateTime);
