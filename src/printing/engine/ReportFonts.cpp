/*
 * Turns the font names of templates into usable fonts and breaks texts into lines, with results in
 * millimetres. makeFont picks the family through resolveFamily; breakText and elide then measure
 * the font they are given on one shared 1200 dpi image and convert between pixels and mm with
 * RefPxPerMm. No real output device takes part in the measuring, so the same text, font and width
 * give the same lines wherever the page is painted later.
 */
#include "ReportFonts.h"

#include "ReportTemplate.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextLayout>

#include <cmath>

namespace {

// Text is measured once on a fixed high-resolution reference, and the line breaks are kept.
constexpr double ReferenceDpi = 1200.0;
// 1200 / 25.4 is about 47.24 reference pixels per mm, so a 50 mm box is about 2362 pixels wide.
constexpr double RefPxPerMm = ReferenceDpi / 25.4;

// The pixels don't matter; the image is a paint device that carries a resolution to the font
// metrics. It is built once, on first use.
const QImage &referenceDevice()
{
    static QImage image = [] {
        QImage i(4, 4, QImage::Format_RGB32);
        // QImage takes dots per metre: 1200 / 0.0254 rounds to 47244.
        i.setDotsPerMeterX(qRound(ReferenceDpi / 0.0254));
        i.setDotsPerMeterY(qRound(ReferenceDpi / 0.0254));
        return i;
    }();
    return image;
}

QString resolveFamily(const QString &family)
{
    static QHash<QString, QString> cache;
    const auto found = cache.constFind(family);
    if (found != cache.constEnd())
        return *found;
    QString resolved = family;
    const bool windowsName =
        ReportFonts::windowsChineseFonts().contains(family, Qt::CaseInsensitive);
    // A listed Windows name goes to the fallbacks even when that family is installed. If no
    // candidate is installed either, the requested name stays and Qt picks the substitute.
    if (windowsName || family.isEmpty() || !QFontDatabase::hasFamily(family)) {
        for (const QString &candidate : ReportFonts::cjkFallbacks()) {
            if (QFontDatabase::hasFamily(candidate)) {
                resolved = candidate;
                break;
            }
        }
    }
    // The answer is kept for the life of the process, so fonts added to the application later
    // don't change a name that was already resolved.
    cache.insert(family, resolved);
    return resolved;
}

} // namespace

const QStringList &ReportFonts::windowsChineseFonts()
{
    static const QStringList names = {QStringLiteral("宋体"),
                                      QStringLiteral("SimSun"),
                                      QStringLiteral("新宋体"),
                                      QStringLiteral("NSimSun"),
                                      QStringLiteral("黑体"),
                                      QStringLiteral("SimHei"),
                                      QStringLiteral("微软雅黑"),
                                      QStringLiteral("Microsoft YaHei"),
                                      QStringLiteral("Microsoft YaHei UI"),
                                      QStringLiteral("楷体"),
                                      QStringLiteral("楷体_GB2312"),
                                      QStringLiteral("KaiTi"),
                                      QStringLiteral("KaiTi_GB2312"),
                                      QStringLiteral("仿宋"),
                                      QStringLiteral("仿宋_GB2312"),
                                      QStringLiteral("FangSong"),
                                      QStringLiteral("FangSong_GB2312"),
                                      QStringLiteral("隶书"),
                                      QStringLiteral("LiSu"),
                                      QStringLiteral("幼圆"),
                                      QStringLiteral("YouYuan"),
                                      QStringLiteral("华文宋体"),
                                      QStringLiteral("STSong"),
                                      QStringLiteral("华文黑体"),
                                      QStringLiteral("STHeiti"),
                                      QStringLiteral("MS Song"),
                                      QStringLiteral("Arial Unicode MS")};
    return names;
}

// WenQuanYi first: text copied out of a PDF made with it is right, with Noto CJK some characters
// come out as Kangxi radicals.
const QStringList &ReportFonts::cjkFallbacks()
{
    static const QStringList names = {QStringLiteral("WenQuanYi Zen Hei"),
                                      QStringLiteral("WenQuanYi Micro Hei"),
                                      QStringLiteral("Noto Sans CJK SC")};
    return names;
}

QFont ReportFonts::makeFont(const ReportFont &rf, double pointSize)
{
    QFont f(resolveFamily(rf.family));
    // setPointSizeF needs a positive size, so zero or less becomes 10 pt.
    f.setPointSizeF(pointSize > 0 ? pointSize : 10.0);
    f.setBold(rf.bold);
    f.setItalic(rf.italic);
    f.setUnderline(rf.underline);
    // Unhinted outlines measure the same at every resolution.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Explicit line breaks split the text into paragraphs first; with wrap on, each non-empty
// paragraph is then broken by a QTextLayout at widthMm. Without wrap a paragraph stays one line
// even if it is too wide, and the caller compares widest with its box.
ReportFonts::BrokenText ReportFonts::breakText(const QString &text, const QFont &font,
                                               double widthMm, bool wrap, double lineSpacing)
{
    BrokenText out;
    const QImage &ref = referenceDevice();
    const QFontMetricsF fm(font, &ref);
    out.lineHeight = fm.height() / RefPxPerMm * (lineSpacing > 0 ? lineSpacing : 1.0);
    out.ascent = fm.ascent() / RefPxPerMm;
    // Empty text yields no lines, but lineHeight and ascent are already set.
    if (text.isEmpty())
        return out;
    const double widthPx = qMax(1.0, widthMm * RefPxPerMm);
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString &paragraph : normalized.split(QLatin1Char('\n'))) {
        // An empty paragraph must still add a line, or blank lines would vanish: "A\r\n\r\nB"
        // gives "A", "" and "B".
        if (!wrap || paragraph.isEmpty()) {
            out.lines << paragraph;
            out.widest = qMax(out.widest, fm.horizontalAdvance(paragraph) / RefPxPerMm);
            continue;
        }
        QTextLayout layout(paragraph, font, &ref);
        QTextOption option;
        // Words stay whole where possible; one wider than the box is broken inside rather than
        // left sticking out.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(widthPx);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            // Spaces at a wrap point would shift right-aligned or centred lines, so they are cut
            // from the kept text.
            while (part.endsWith(QLatin1Char(' ')))
                part.chop(1);
            out.lines << part;
            out.widest = qMax(out.widest, line.naturalTextWidth() / RefPxPerMm);
        }
        layout.endLayout();
    }
    return out;
}

QString ReportFonts::elide(const QString &text, const QFont &font, double widthMm)
{
    const QImage &ref = referenceDevice();
    const QFontMetricsF fm(font, &ref);
    return fm.elidedText(text, Qt::ElideRight, widthMm * RefPxPerMm);
}
