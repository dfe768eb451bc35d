#pragma once

#include "Settings.h"

#include <QString>
#include <optional>

class Prompter;
class Tdm;

// "修改页记录": asks for the rows per page of the paged lists, refuses what is not a whole number
// of at least one, and stores the answer in that setting and in the session.
class PageSizeQuestion
{
public:
    // The answer as typed (trimmed) once it is stored; nothing when the user gave none, it was
    // refused or it could not be stored (the reason was shown).
    static std::optional<QString> ask(Tdm &dm, Prompter &prompter, Settings::Key key);
};
