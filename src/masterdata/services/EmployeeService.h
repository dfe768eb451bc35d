#pragma once

#include "MasterDataService.h"

#include <QDate>
#include <QString>
#include <optional>

// One employee (经手人) as the entry window edits it.
struct EmployeeRecord
{
    QString code;
    QString name;
    QString sex;
    QString phone;
    QString addr;
    QDate inDate;
    bool state = true; // 在职
    QString note;
    int classId = 0;
    QString imCode;
    qint64 version = 0; // the engine's record version when read; 0: saved without the check
};

// Reads and writes ZLEMPLOYEE. Throws AppError with the database's message; shows nothing.
class EmployeeService : public MasterDataService
{
public:
    explicit EmployeeService(Tdm &dm)
        // Delivery notes keep their handler by name, so an employee is in use while a note names
        // them.
        : MasterDataService(dm, QStringLiteral("ZLEMPLOYEE"), QStringLiteral("EMPCODE"),
                            QStringLiteral("BUSBILL"), QStringLiteral("BILLMAN"))
    {}

    static QString baseSql() { return QStringLiteral("SELECT * FROM ZLEMPLOYEE"); }

    std::optional<EmployeeRecord> load(const QString &code);

    void add(const EmployeeRecord &record, const QString &operMan);
    // Rewrites the row that had oldCode, the code included: notes refer to the name, so a new
    // code needs nothing else changed. A code that exists is refused by the unique key.
    void update(const QString &oldCode, const EmployeeRecord &record, const QString &operMan);
    // What the entry window saves: add or update, refused when the department is blank or gone.
    static const QString NoDepartment;
    void saveNew(const EmployeeRecord &record, const QString &operMan);
    void saveChange(const QString &oldCode, const EmployeeRecord &record, const QString &operMan);
};
