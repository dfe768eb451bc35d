#pragma once

#include <QString>

class Tdm;

// The company information printed as the title of every report (the first row of ZlCompany).
struct CompanyInfo
{
    QString name;
    QString addr;
    QString man;
    QString phone;
    QString fax;
    QString email;
    QString yb;
    QString url;
    QString note;
};

class CompanyService
{
public:
    explicit CompanyService(Tdm &dm) : m_dm(dm) {}

    // Trimmed texts of the first row; all empty when the table has no row.
    CompanyInfo load();
    // Writes the trimmed texts into the first row (creating it when the table is empty) and into
    // the session's company values. Throws AppError with the database's message.
    void save(const CompanyInfo &info);

private:
    Tdm &m_dm;
};
