#include "ProcessLocale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <string>

namespace {

bool codesetIsUtf8()
{
    const char *codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The value that decides the character type, in the order the C library reads them.
std::string environmentCtype()
{
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return {};
}

// "zh_CN.GB18030" and "de_DE@euro" become "zh_CN.UTF-8" and "de_DE.UTF-8"; "C" and "POSIX",
// whose UTF-8 form is C.UTF-8, give nothing.
std::string utf8FormOf(std::string name)
{
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return {};
    return name + ".UTF-8";
}

} // namespace

bool ProcessLocale::environmentIsUtf8()
{
    const std::string current = std::setlocale(LC_CTYPE, nullptr);
    const bool utf8 = std::setlocale(LC_CTYPE, "") && codesetIsUtf8();
    std::setlocale(LC_CTYPE, current.c_str());
    return utf8;
}

bool ProcessLocale::ensureUtf8()
{
    if (std::setlocale(LC_CTYPE, "") && codesetIsUtf8())
        return true;
    std::string chosen;
    for (const std::string &candidate : {utf8FormOf(environmentCtype()), std::string("C.UTF-8")}) {
        if (!candidate.empty() && std::setlocale(LC_CTYPE, candidate.c_str()) && codesetIsUtf8()) {
            chosen = candidate;
            break;
        }
    }
    if (chosen.empty())
        return false;
    // LC_ALL overrides every category: its other categories move to their own variables so that
    // only the character type changes.
    if (const char *all = std::getenv("LC_ALL"); all && *all) {
        const std::string others = all;
        for (const char *name :
             {"LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME", "LC_PAPER",
              "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"})
            setenv(name, others.c_str(), 1);
        unsetenv("LC_ALL");
    }
    setenv("LC_CTYPE", chosen.c_str(), 1);
    return std::setlocale(LC_CTYPE, "") && codesetIsUtf8();
}
