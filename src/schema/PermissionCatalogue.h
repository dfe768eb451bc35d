#pragma once

#include <QList>
#include <QString>

class QSqlDatabase;

// The permission catalogue every account set holds (ZLFUNMODULE), read from the program's own
// script, and how it reaches account sets written by an earlier release.
class PermissionCatalogue
{
public:
    struct Entry
    {
        int mainKey = 0;
        int upKey = 0;
        QString enName;
        QString chName;
        int ifForm = 0;
        // For an entry added after the first release: the entry whose switch an operator's new
        // switch copies (the single command a batch command repeats, the older command that
        // showed the same figures); 0 when a new switch starts off.
        int grantedWith = 0;
    };

    static const QString Script;

    // Every entry, parents before their children.
    static const QList<Entry> &entries();

    // The entries that only the administrator may hand out: the operator window, the SQL console
    // and data initialisation can each give away or destroy everything else.
    static const QStringList &administratorOnly();

    // Adds the catalogue rows the account set lacks, and to every operator but the administrator
    // the switches he lacks, in one transaction; writes nothing when nothing is missing. Existing
    // rows and switches are never changed. Returns the database's text on failure (rolled back).
    static QString bringUpToDate(QSqlDatabase &db);

private:
    // bringUpToDate's work; throws AppError when a transaction cannot start or commit.
    static QString addMissing(QSqlDatabase &db);
};
