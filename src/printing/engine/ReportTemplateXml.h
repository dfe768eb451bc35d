#pragma once

#include "ReportTemplate.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The file form of a template: XML in millimetres. Reading keeps what it does not know (elements
// and attributes of a newer program) so that writing gives it back; reading our own file and
// writing it again gives the same bytes.
class ReportTemplateXml
{
public:
    // Returns nothing and sets *error (a Chinese message) on a file it cannot read.
    static std::optional<ReportTemplate> read(const QByteArray &xml, QString *error = nullptr);
    static QByteArray write(const ReportTemplate &tpl);

    // Lengths are kept to 0.01 mm and written without trailing zeros.
    static QString number(double value);
};
