// qcsale-xlsread FILE: reads an .xls workbook for the program, which starts it for every .xls
// file it imports. libfreexl runs here, in a process of its own: a damaged workbook that trips
// it up ends this process, and the program reports the file as unreadable and goes on.
// The frames written and the commands read are described in XlsReadProtocol.h.
#include "XlsReadDump.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

void writeAll(const std::string &bytes)
{
    const char *data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            std::_Exit(3); // the program stopped listening
        data += written;
        left -= std::size_t(written);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: qcsale-xlsread FILE\n", stderr);
        return 2;
    }
    XlsReadDump dump(writeAll);
    if (!dump.open(argv[1]))
        return 1;
    std::string line;
    while (std::getline(std::cin, line)) {
        char *end = nullptr;
        if (line.size() < 3 || line[1] != ' ')
            return 2;
        const unsigned long sheet = std::strtoul(line.c_str() + 2, &end, 10);
        if (*end != '\0' || sheet > 0xFFFF)
            return 2;
        if (line[0] == 'D')
            dump.dimensions(unsigned(sheet));
        else if (line[0] == 'R')
            dump.rows(unsigned(sheet));
        else
            return 2;
    }
    return 0;
}
