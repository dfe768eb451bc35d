// The work of the .xls reading program (libfreexl and our framing of its cells) in-process, for
// finding faults in that program's own code. libfreexl 1.0.6 itself overreads on some damaged
// workbooks, which is why the program runs it in a process of its own: this target is run by
// hand (build-fuzz/bin/fuzz_xls_freexl), not in the short run.
#include "XlsReadDump.h"

#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = [] {
        char name[] = "/tmp/fuzz-xls-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            __builtin_trap();
        close(fd);
        return std::string(name);
    }();
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        __builtin_trap();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    XlsReadDump dump([](const std::string &) {});
    if (dump.open(path.c_str())) {
        for (unsigned sheet = 0; sheet < dump.sheetCount() && sheet < 8; ++sheet)
            dump.rows(sheet);
    }
    return 0;
}
