// Print templates are imported from files: any XML must load or be refused with a message.
#include "ReportTemplate.h"

#include <QByteArray>

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char *>(data), int(size));
    QString error;
    const std::optional<ReportTemplate> tpl = ReportTemplate::fromXml(xml, &error);
    if (!tpl)
        return 0;
    // What was loaded is written and loaded again.
    if (!ReportTemplate::fromXml(tpl->toXml(), &error)) {
        fprintf(stderr, "written template does not load again: %s\n%s\n", qPrintable(error),
                tpl->toXml().constData());
        __builtin_trap();
    }
    return 0;
}
