#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

struct ServerConfig;

// One connection to the server's catalogue of account sets (Mutildb.FDB) for the duration of one
// call, named uniquely so that calls from several threads never share a connection.
class CatalogueConnection
{
public:
    explicit CatalogueConnection(const ServerConfig &config);
    ~CatalogueConnection();
    CatalogueConnection(const CatalogueConnection &) = delete;
    CatalogueConnection &operator=(const CatalogueConnection &) = delete;

    // Runs one statement with bound values; throws AppError with the engine's text as detail.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    bool hasColumn(const QString &table, const QString &column);
    bool hasRelation(const QString &name);

private:
    QString m_name;
    QSqlDatabase m_db;
};
