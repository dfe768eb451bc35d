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

    // Windows font names that templates use, and the installed fonts that stand in for them.
    static const QStringList &windowsChineseFonts();
    static const QStringList &cjkFallbacks();
    static QFont makeFont(const ReportFont &rf, double pointSize);
    // Breaks a text into lines of at most widthMm (wrapping at words when wrap is on).
    static BrokenText breakText(const QString &text, const QFont &font, double widthMm, bool wrap,
                                double lineSpacing);
    static QString elide(const QString &text, const QFont &font, double widthMm);
};
