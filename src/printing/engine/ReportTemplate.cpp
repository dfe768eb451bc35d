/*
 * Implements the template model's text conversions and lookups. Fonts and band or object kinds are
 * turned into the strings used in the file, with fonts and band kinds also read back. Lookups scan
 * the vectors linearly and return pointers into them, while whole-template reading and writing is
 * delegated to ReportTemplateXml.
 */
#include "ReportTemplate.h"

#include "ReportTemplateXml.h"

// Flags are written only when set, so a plain 10 point font has just family and size; fromString()
// takes absent flags as false.
QString ReportFont::toString() const
{
    QString text = family + QLatin1Char(',') + ReportTemplateXml::number(pointSize);
    if (bold)
        text += QLatin1String(",bold");
    if (italic)
        text += QLatin1String(",italic");
    if (underline)
        text += QLatin1String(",underline");
    return text;
}

// Never fails: whatever is missing or unusable keeps the ReportFont default. ",12,BOLD" gives the
// default family at 12 points in bold.
ReportFont ReportFont::fromString(const QString &text)
{
    ReportFont font;
    const QStringList parts = text.split(QLatin1Char(','));
    if (!parts.value(0).trimmed().isEmpty())
        font.family = parts.value(0).trimmed();
    bool ok = false;
    const double size = parts.value(1).trimmed().toDouble(&ok);
    if (ok && size > 0)
        font.pointSize = size;
    // Flags may come in any order and letter case; unknown ones are skipped.
    for (int i = 2; i < parts.size(); ++i) {
        const QString flag = parts.at(i).trimmed().toLower();
        if (flag == QLatin1String("bold"))
            font.bold = true;
        else if (flag == QLatin1String("italic"))
            font.italic = true;
        else if (flag == QLatin1String("underline"))
            font.underline = true;
    }
    return font;
}

QString ReportTemplate::bandKindName(ReportBandKind kind)
{
    // Having no default case lets compilers warn when a new kind lacks a name. These strings are
    // also what bandKindFromName() matches, so changing one stops existing files' bands from being
    // recognised.
    switch (kind) {
    case ReportBandKind::Background:
        return QStringLiteral("background");
    case ReportBandKind::PageHeader:
        return QStringLiteral("pageHeader");
    case ReportBandKind::Title:
        return QStringLiteral("title");
    case ReportBandKind::ColumnHeader:
        return QStringLiteral("columnHeader");
    case ReportBandKind::Detail:
        return QStringLiteral("detail");
    case ReportBandKind::Summary:
        return QStringLiteral("summary");
    case ReportBandKind::PageFooter:
        return QStringLiteral("pageFooter");
    }
    return QStringLiteral("detail");
}

std::optional<ReportBandKind> ReportTemplate::bandKindFromName(const QString &name)
{
    // Searching through bandKindName() keeps the spellings in one place, but a new kind must be
    // added to this list or its name will not be found. Matching is case-sensitive: "pageheader"
    // gives nullopt.
    for (const ReportBandKind kind :
         {ReportBandKind::Background, ReportBandKind::PageHeader, ReportBandKind::Title,
          ReportBandKind::ColumnHeader, ReportBandKind::Detail, ReportBandKind::Summary,
          ReportBandKind::PageFooter}) {
        if (bandKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

QString ReportTemplate::objectKindName(ReportObjectKind kind)
{
    switch (kind) {
    case ReportObjectKind::Text:
        return QStringLiteral("text");
    case ReportObjectKind::Line:
        return QStringLiteral("line");
    case ReportObjectKind::Rect:
        return QStringLiteral("rect");
    case ReportObjectKind::Image:
        return QStringLiteral("image");
    case ReportObjectKind::Barcode:
        return QStringLiteral("barcode");
    }
    return QStringLiteral("text");
}

// With several bands of one kind, the earliest in file order wins. The pointer is valid only until
// bands is modified.
const ReportBand *ReportTemplate::band(ReportBandKind kind) const
{
    for (const ReportBand &b : bands) {
        if (b.kind == kind)
            return &b;
    }
    return nullptr;
}

ReportBand *ReportTemplate::band(ReportBandKind kind)
{
    // Iterating the non-const vector detaches it from any copy sharing its data, so edits through
    // the returned pointer leave copies of the template untouched.
    for (ReportBand &b : bands) {
        if (b.kind == kind)
            return &b;
    }
    return nullptr;
}

// Names are compared exactly, and the first of any duplicates is returned; callers must handle
// nullptr for an unknown name.
const ReportResource *ReportTemplate::resource(const QString &resourceName) const
{
    for (const ReportResource &r : resources) {
        if (r.name == resourceName)
            return &r;
    }
    return nullptr;
}

// The error pointer is passed on as it is, including the nullptr default.
std::optional<ReportTemplate> ReportTemplate::fromXml(const QByteArray &xmlBytes, QString *error)
{
    return ReportTemplateXml::read(xmlBytes, error);
}

QByteArray ReportTemplate::toXml() const
{
    return ReportTemplateXml::write(*this);
}
