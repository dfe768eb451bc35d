#pragma once

class AccountSetConnection;
struct Session;
class Settings;

// The session values: the settings of SysSet.ini (written with their first-run values when the
// file is missing), the company of ZlCompany, the default employee if it still exists, and the
// column captions of SYSFIELDINFO, read once per run into the session.
class SessionValues
{
public:
    // Throws AppError (DatabaseError) when the account set cannot be read.
    static void load(Session &session, Settings &settings, AccountSetConnection &connection);
};
