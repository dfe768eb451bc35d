#pragma once

#include <QString>

class Prompter;
class RecordSetModel;
class Tdm;

// What the user sees of the data module's work: the wait windows while it connects, loads the
// session values and reads a page, and its failures in an error box.
class DataModuleWindows
{
public:
    // DataModuleCreate as the program runs it: the wait window while connecting and while the
    // session values load, the failure in an error box (caption "错误提示"), and the idle
    // tracking of the user's input once connected. False when the program is to end.
    static bool open(Tdm &dm, Prompter &prompter);
    // PageQuery with the wait window; a failure is shown and leaves the model empty. Returns
    // PageIndex in every case.
    static int PageQuery(Tdm &dm, Prompter &prompter, RecordSetModel &model, const QString &sql,
                         int PageIndex);
    // GetAutoCode; a failure is told with ShowInfo and gives an empty code, which the user then
    // types.
    static QString GetAutoCode(Tdm &dm, Prompter &prompter, const QString &ATableName,
                               const QString &AFieldName, const QString &ABillCodeHeader);
};
