#pragma once

#include "TBillType.h"

#include <QByteArray>
#include <QString>
#include <optional>

class RecordSetModel;
class Tdm;

// The print templates of the account set (table REPORTS): listing by kind, reading and writing
// a template's bytes exactly as stored, and the small edits of the template window. Every value
// goes into SQL as a bound parameter; failures throw AppError with the database's message.
class ReportStoreService
{
public:
    explicit ReportStoreService(Tdm &dm);

    // The list statement of one kind, hidden templates included or not.
    static QString listSql(bool showHidden, TBillType kind);
    // Reads the list of one kind into the model (REPORTNAME, ISVISIBLE, ORDERNO, TYPE).
    void loadList(RecordSetModel &model, bool showHidden, TBillType kind);

    // The stored template of a name; empty when no row has that name.
    std::optional<QByteArray> templateData(const QString &name);
    // The same bytes through the export's own statement.
    std::optional<QByteArray> exportData(const QString &name);

    void rename(const QString &name, const QString &newName);
    void setOrderNo(const QString &name, int orderNo);
    void setVisible(const QString &name, bool visible);
    // Deletes the template of this name only when it is of this kind.
    void remove(const QString &name, TBillType kind);
    // True when a template of any kind has exactly this name.
    bool nameExists(const QString &name);
    // A new visible template with order number 1.
    void import(const QString &name, TBillType kind, const QByteArray &data);
    // The designer's result goes into every template of that name.
    void saveDesign(const QString &name, const QByteArray &data);

private:
    Tdm &m_dm;
};
