// The .xls reading program's own parsing before libfreexl sees the file: the compound file's
// sector chains, the shared string table over its CONTINUE records, and the copy of the stream
// handed to libfreexl. The input is tried as a whole file and as a bare workbook stream.
#include "CompoundFileImage.h"
#include "XlsSharedStrings.h"

#include <string>

namespace {

void readStream(const std::string &stream)
{
    XlsSharedStrings shared;
    if (shared.read(stream) != XlsSharedStrings::Result::Read)
        return;
    const std::string copy = shared.indexedStream(stream);
    XlsSharedStrings numbers;
    if (numbers.read(copy) != XlsSharedStrings::Result::Read ||
        numbers.strings().size() != shared.strings().size())
        __builtin_trap(); // the copy must hold one number for every string
    for (std::size_t i = 0; i < numbers.strings().size(); ++i) {
        if (shared.text(numbers.strings()[i].c_str()) != &shared.strings()[i])
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    std::string stream;
    if (CompoundFileImage::readStream(input, u"Workbook", &stream))
        readStream(stream);
    readStream(input);
    return 0;
}
