#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class Tdm;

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
};

// Reads and writes ZLEMPLOYEE. Throws AppError with the database's message; shows nothing.
class EmployeeService
{
public:
    explicit EmployeeService(Tdm &dm) : m_dm(dm) {}

    static QString baseSql() { return QStringLiteral("SELECT * FROM ZLEMPLOYEE"); }

    std::optional<EmployeeRecord> load(const QString &code);
    bool codeExists(const QString &code);
    // Delivery notes keep their handler by name, so an employee is in use while a note names
    // them.
    bool isUsed(const QString &name);

    void add(const EmployeeRecord &record, const QString &operMan);
    // Rewrites the row that had oldCode, the code included: notes refer to the name, so a new
    // code needs nothing else changed. A code that exists is refused by the unique key.
    void update(const QString &oldCode, const EmployeeRecord &record, const QString &operMan);
    void remove(const QString &code);
    // Pinyin initials of each (code, name) pair, in one transaction.
    void writeInitials(const QList<QPair<QString, QString>> &codesAndNames);

private:
    Tdm &m_dm;
};
