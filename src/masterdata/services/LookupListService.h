#pragma once

#include <QString>
#include <optional>

class RecordSetModel;
class Tdm;

// The rows of ZLTYPE: short lists of names (colours, brands, units, settlement methods, ...)
// told apart by their list number TYPE. Names are not unique and are referenced by nobody: master
// records and documents store the name itself. Failures throw AppError with the database's
// message.
class LookupListService
{
public:
    explicit LookupListService(Tdm &dm) : m_dm(dm) {}

    // All entries of one list, in the order they were entered.
    void load(RecordSetModel &model, int type);
    // Adds an entry and returns its ID.
    int add(int type, const QString &name);
    void rename(int id, const QString &name);
    void remove(int id);
    // The name of an entry, or nothing when it is gone.
    std::optional<QString> name(int id);

private:
    Tdm &m_dm;
};
