#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

struct ReportFont;

// The fonts of printed reports and the measuring of their texts. Templates name Windows fonts;
// they are resolved to the installed Chinese fonts. Texts are measured on one fixed
// high-resolution reference, so that a page breaks its lines the same on screen, printer and PDF.
class ReportFonts
{
public:
    struct BrokenText
    {
        QStringList lines;
        double lineHeight = 0; // mm
        double ascent = 0;     // mm
        double widest = 0;     // mm
    };

    // Windows font names that templates use, and the installed fonts that stand in for them:
    // a Song (宋体, 仿宋) name by a serif face, a Kai (楷体) name by a Kai face, falling back to
    // the serif; a Hei name, or a face that is not installed, by the sans-serif fallbacks.
    static const QStringList &windowsChineseFonts();
    static const QStringList &cjkFallbacks();
    static const QStringList &serifFaces();
    static const QStringList &kaiFaces();
    static QStringList standIns(const QString &family);
    // The installed family a template's font name is printed with.
    static QString resolvedFamily(const QString &family);
    // The family a saved PDF writes text in. Qt's PDF writer maps each glyph back to the lowest
    // code point that shares it, and the Noto CJK faces share their glyphs with the Kangxi
    // radicals: text copied or searched in such a PDF reads 客⼾, ⼈, ⽇. A serif or Kai face is
    // therefore written with the first installed sans-serif fallback, whose text layer is right.
    static QString pdfFamily(const QString &family);
    static QFont makeFont(const ReportFont &rf, double pointSize);
    // Breaks a text into lines of at most widthMm (wrapping at words when wrap is on).
    static BrokenText breakText(const QString &text, const QFont &font, double widthMm, bool wrap,
                                double lineSpacing);
    static QString elide(const QString &text, const QFont &font, double widthMm);
};
