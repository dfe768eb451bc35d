/*
 * Turns the font names of templates into installed families and measures texts in millimetres.
 * resolvedFamily() maps a name through standIns() to the first installed candidate, makeFont()
 * builds a QFont from that family, and breakText() and elide() measure with such a font. Both
 * measure against one shared reference image, so lines broken by the first and cut by the second
 * agree in width. The font lists are ordered by preference, and a static cache remembers the names
 * already resolved.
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
// 1200 / 25.4 gives about 47.24 reference pixels per millimetre, so a 10 mm box is about 472
// pixels wide. Widths are multiplied by it before measuring, and results are divided by it.
constexpr double RefPxPerMm = ReferenceDpi / 25.4;

// The picture is never drawn on here; its resolution is what counts, because Qt scales font
// metrics to the device they are given. 1200 / 0.0254 rounds to 47244 dots per metre.
const QImage &referenceDevice()
{
    static QImage image = [] {
        QImage i(4, 4, QImage::Format_RGB32);
        i.setDotsPerMeterX(qRound(ReferenceDpi / 0.0254));
        i.setDotsPerMeterY(qRound(ReferenceDpi / 0.0254));
        return i;
    }();
    return image;
}

bool isSongName(const QString &family)
{
    static const QStringList names = {QStringLiteral("宋体"),
                                      QStringLiteral("SimSun"),
                                      QStringLiteral("新宋体"),
                                      QStringLiteral("NSimSun"),
                                      QStringLiteral("华文宋体"),
                                      QStringLiteral("STSong"),
                                      QStringLiteral("MS Song"),
                                      QStringLiteral("仿宋"),
                                      QStringLiteral("仿宋_GB2312"),
                                      QStringLiteral("FangSong"),
                                      QStringLiteral("FangSong_GB2312"),
                                      QStringLiteral("华文仿宋"),
                                      QStringLiteral("STFangsong")};
    return names.contains(family, Qt::CaseInsensitive);
}

bool isKaiName(const QString &family)
{
    static const QStringList names = {QStringLiteral("楷体"),     QStringLiteral("楷体_GB2312"),
                                      QStringLiteral("KaiTi"),    QStringLiteral("KaiTi_GB2312"),
                                      QStringLiteral("华文楷体"), QStringLiteral("STKaiti")};
    return names.contains(family, Qt::CaseInsensitive);
}

// The order of the candidates is the order of preference. An empty result means that none is
// installed; callers then keep the name they had.
QString firstInstalled(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        if (QFontDatabase::hasFamily(candidate))
            return candidate;
    }
    return {};
}

} // namespace

const QStringList &ReportFonts::windowsChineseFonts()
{
    static const QStringList names = {QStringLiteral("宋体"),
                                      QStringLiteral("SimSun"),
                                      QStringLiteral("华文楷体"),
                                      QStringLiteral("STKaiti"),
                                      QStringLiteral("华文仿宋"),
                                      QStringLiteral("STFangsong"),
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

// Noto Serif CJK is the serif face Debian installs with fonts-noto-cjk; the AR PL faces come
// with fonts-arphic-uming and fonts-arphic-ukai.
const QStringList &ReportFonts::serifFaces()
{
    static const QStringList names = {
        QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"),
        QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL SungtiL GB")};
    return names;
}

const QStringList &ReportFonts::kaiFaces()
{
    static const QStringList names = {QStringLiteral("AR PL UKai CN"),
                                      QStringLiteral("AR PL KaitiM GB"), QStringLiteral("Kaiti SC"),
                                      QStringLiteral("LXGW WenKai")};
    return names;
}

// Candidates run from the closest style to the most general. 楷体 tries the Kai faces, then the
// serif faces, then the sans-serif fallbacks; 宋体 starts at the serif faces; 黑体 or an unknown name
// goes straight to the fallbacks.
QStringList ReportFonts::standIns(const QString &family)
{
    QStringList out;
    if (isKaiName(family))
        out << kaiFaces() << serifFaces();
    else if (isSongName(family))
        out << serifFaces();
    out << cjkFallbacks();
    return out;
}

QString ReportFonts::resolvedFamily(const QString &family)
{
    static QHash<QString, QString> cache;
    const auto found = cache.constFind(family);
    if (found != cache.constEnd())
        return *found;
    QString resolved = family;
    const bool windowsName = windowsChineseFonts().contains(family, Qt::CaseInsensitive);
    if (windowsName || family.isEmpty() || !QFontDatabase::hasFamily(family)) {
        const QString standIn = firstInstalled(standIns(family));
        if (!standIn.isEmpty())
            resolved = standIn;
    }
    cache.insert(family, resolved);
    return resolved;
}

QString ReportFonts::pdfFamily(const QString &family)
{
    if (!serifFaces().contains(family) && !kaiFaces().contains(family))
        return family;
    const QString fallback = firstInstalled(cjkFallbacks());
    return fallback.isEmpty() ? family : fallback;
}

// The size is passed apart from the template's font so that a caller can try smaller sizes of the
// same face. Zero or a negative size, which Qt does not accept, becomes 10 points.
QFont ReportFonts::makeFont(const ReportFont &rf, double pointSize)
{
    QFont f(resolvedFamily(rf.family));
    f.setPointSizeF(pointSize > 0 ? pointSize : 10.0);
    f.setBold(rf.bold);
    f.setItalic(rf.italic);
    f.setUnderline(rf.underline);
    // Unhinted outlines measure the same at every resolution.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Line height and ascent are set before the test for empty text, so callers can use them even when
// there are no lines. Line breaks in the text split it into paragraphs first: "a\n\nb" gives three
// lines, the middle one empty.
ReportFonts::BrokenText ReportFonts::breakText(const QString &text, const QFont &font,
                                               double widthMm, bool wrap, double lineSpacing)
{
    BrokenText out;
    const QImage &ref = referenceDevice();
    const QFontMetricsF fm(font, &ref);
    out.lineHeight = fm.height() / RefPxPerMm * (lineSpacing > 0 ? lineSpacing : 1.0);
    out.ascent = fm.ascent() / RefPxPerMm;
    if (text.isEmpty())
        return out;
    // Padding can use up a narrow box and leave a width of zero or less; one pixel is the least
    // the layout is given.
    const double widthPx = qMax(1.0, widthMm * RefPxPerMm);
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString &paragraph : normalized.split(QLatin1Char('\n'))) {
        // An empty paragraph is added here directly and so keeps its blank line. Without wrapping
        // a paragraph stays whole, and its width may exceed widthMm; widest tells the caller.
        if (!wrap || paragraph.isEmpty()) {
            out.lines << paragraph;
            out.widest = qMax(out.widest, fm.horizontalAdvance(paragraph) / RefPxPerMm);
            continue;
        }
        QTextLayout layout(paragraph, font, &ref);
        QTextOption option;
        // A word longer than the line is broken inside rather than running out of the box.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The width must be set before the line's start and length are read, because setting
            // it is what decides how much text the line takes.
            line.setLineWidth(widthPx);
            QString part = paragraph.mid(line.textStart(), line.textLength());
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
