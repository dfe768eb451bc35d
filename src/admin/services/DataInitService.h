#pragma once

#include "BackupClient.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Tdm;

// Empties data tables of the open account set, one table at a time. Operators, permissions,
// print templates, the company and the column captions are never touched.
class DataInitService
{
public:
    struct Table
    {
        QString name;
        QString description;
    };

    explicit DataInitService(Tdm &dm) : m_dm(dm) {}

    // The port of the backup service on the database server (modes 929 and 912); tests point it
    // at their own companion.
    void setServicePort(quint16 port) { m_servicePort = port; }

    // The tables that may be emptied, in the order they are emptied.
    static const QList<Table> &tables();
    // The business documents: delivery notes, their lines and receipts.
    static QStringList businessTables();

    // A backup of the account set before anything is deleted: in the local mode a file in the
    // backup folder, in the server modes a backup made by the server itself (the same request
    // as 备份当前账套; only the administrator may ask for it). Returns where the backup is, for
    // the user; throws AppError when no backup was made (nothing may then be deleted).
    QString backup(const QDateTime &now);
    // "DELETE FROM " + the table, committed by itself. Only tables of tables() are accepted.
    // Throws AppError with the database's message.
    void clear(const QString &table);

private:
    QString serverBackup();

    Tdm &m_dm;
    quint16 m_servicePort = BackupClient::DefaultPort;
};
