#pragma once

#include <QString>

class Tdm;

// Whether the home page shows the first-run guide of the open account set. The guide is for a
// shop that is just starting: it is shown until the user dismisses it, and never on an account
// set that already holds delivery notes (a shop that is up and running needs no guide). The
// dismissal is remembered per account set in the settings file, section "FirstRunGuide", under
// the account set's database file name.
class FirstRunGuideService
{
public:
    explicit FirstRunGuideService(Tdm &dm);

    // Throws AppError when the account set cannot be read.
    bool shouldShow();
    // Throws AppError when the settings file cannot be written.
    void dismiss();

    static QString section() { return QStringLiteral("FirstRunGuide"); }
    // The key of the open account set.
    QString accountSetKey();

private:
    Tdm &m_dm;
};
