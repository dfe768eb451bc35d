/*
 * Stores a table's column captions in SYSFIELDINFO within one transaction, then repeats the change
 * in the session's fieldCaptions list. The list is touched only after the commit, so a statement
 * that throws leaves it as it was.
 */
#include "FieldCaptionService.h"

#include "Session.h"
#include "Tdm.h"
#include "Transaction.h"

#include <QSqlQuery>

FieldCaptionService::FieldCaptionService(Tdm &dm) : m_dm(dm) {}

void FieldCaptionService::save(const QString &tableName, const QList<Caption> &captions)
{
    const QString table = tableName.trimmed().toUpper();
    Transaction transaction(m_dm.database());
    for (const Caption &c : captions) {
        const QString field = c.field.trimmed();
        const QString name = c.showName.trimmed();
        // A field without a stored caption gets its first one.
        if (m_dm.exec(QStringLiteral("UPDATE SYSFIELDINFO SET SHOWNAME=? WHERE FTABLENAME=? "
                                     "AND FFIELDNAME=?"),
                      {name, table, field})
                .numRowsAffected() < 1)
            m_dm.exec(QStringLiteral("INSERT INTO SYSFIELDINFO (FTABLENAME, FFIELDNAME, SHOWNAME) "
                                     "VALUES (?, ?, ?)"),
                      {table, field, name});
    }
    transaction.commit();

    QList<FieldCaption> &stored = m_dm.session().fieldCaptions;
    for (const Caption &c : captions) {
        const QString field = c.field.trimmed();
        bool updated = false;
        // The loop runs on after a match, so duplicate entries for the same field all get the new
        // caption. Names are compared without regard to case here, so "SpName" also updates an
        // entry stored as "SPNAME".
        for (FieldCaption &s : stored) {
            if (s.tableName.compare(table, Qt::CaseInsensitive) == 0 &&
                s.fieldName.compare(field, Qt::CaseInsensitive) == 0) {
                s.showName = c.showName.trimmed();
                updated = true;
            }
        }
        if (!updated)
            stored.append({table, field, c.showName.trimmed()});
    }
}
