#pragma once

#include <QByteArray>
#include <QColor>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <Qt>
#include <optional>

// The model of a print template and its file format: compact UTF-8 XML with format="1" on the
// root, every length in millimetres (two decimals), font sizes in points (fractions kept). The
// same bytes are the REPORTOBJ blob of a stored template and the import/export file.
//
// Plain structs with public members: the designer edits them directly. Whatever a newer program
// wrote that this one does not know (attributes, elements) is kept in `extra` and written back.

// An element this program does not know, kept as it was read so that saving loses nothing.
struct ReportXmlNode
{
    QString name;
    QVector<QPair<QString, QString>> attributes;
    QString text;
    QVector<ReportXmlNode> children;
};

struct ReportExtra
{
    QVector<QPair<QString, QString>> attributes; // unknown attributes, in the order read
    QVector<ReportXmlNode> elements;             // unknown child elements, in the order read

    bool isEmpty() const { return attributes.isEmpty() && elements.isEmpty(); }
};

struct ReportFont
{
    QString family = QStringLiteral("宋体");
    double pointSize = 10.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    // "family,size[,bold][,italic][,underline]" as in the file.
    QString toString() const;
    static ReportFont fromString(const QString &text);
    friend bool operator==(const ReportFont &a, const ReportFont &b)
    {
        return a.family == b.family && a.pointSize == b.pointSize && a.bold == b.bold &&
               a.italic == b.italic && a.underline == b.underline;
    }
};

struct ReportBorder
{
    enum Side
    {
        None = 0,
        Left = 1,
        Top = 2,
        Right = 4,
        Bottom = 8,
        All = 15
    };
    int sides = None;
    double width = 0.2; // mm
    Qt::PenStyle style = Qt::SolidLine;
    QColor color = Qt::black;
};

enum class ReportObjectKind
{
    Text,
    Line,
    Rect,
    Image,
    Barcode
};

enum class ReportOverflow
{
    Clip,     // lines that do not fit are cut at the object's edge
    Shrink,   // the font is made smaller until the text fits
    Ellipsis, // the last visible line ends with "…"
    Grow      // the band grows (siblings with stretchToBand follow)
};

struct ReportObject
{
    ReportObjectKind kind = ReportObjectKind::Text;
    QString name;
    // Geometry in mm relative to the band's top left corner. A line runs from (x, y) to
    // (x + w, y + h).
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    QString visible;            // an expression; empty means always visible
    bool printable = true;      // false: shown in the preview only, never on paper or PDF
    bool stretchToBand = false; // follows the height of a band that grew
    ReportBorder border;        // frame of text/rect/image/barcode; pen of a line
    QColor fill;                // invalid: no fill
    int rotation = 0;           // 0, 90, 180 or 270 degrees counter-clockwise

    // Text
    QString text; // with [expressions]; "[[" is a literal "["
    ReportFont font;
    QColor color = Qt::black;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = true;
    double padding = 0.5;     // mm on every side
    double lineSpacing = 1.0; // factor of the font's line height
    ReportOverflow overflow = ReportOverflow::Clip;
    QString format;        // number pattern ("#,##0.00", "0.##") or date pattern ("yyyy-MM-dd")
    bool hideZero = false; // a value of zero prints nothing
    QString nullText;      // printed for a missing (null) value

    // Image: an embedded resource, or an expression giving image bytes (a blob field).
    QString resource;
    QString imageExpression;
    bool keepAspect = true;

    // Barcode (libzint): type name ("code128", "ean13", "qrcode", ...), data expression.
    QString barcodeType = QStringLiteral("code128");
    QString data;
    bool showText = true;

    ReportExtra extra;
};

enum class ReportBandKind
{
    Background,   // every page, behind everything
    PageHeader,   // top of every page
    Title,        // first page, below the page header
    ColumnHeader, // above the detail rows on every page
    Detail,       // once per 从表 row, then blank filler rows
    Summary,      // once, after the last detail row (or at the bottom of the last page)
    PageFooter    // bottom of the page; its height is reserved before detail rows are placed
};

enum class ReportFillMode
{
    None,      // no blank rows
    LastPage,  // the last page is filled up to rowsPerPage
    EveryPage, // every page holds rowsPerPage rows (real plus blank)
    ToPageEnd  // blank rows until the page footer (or page end)
};

enum class ReportFillNumbering
{
    Continue, // blank rows carry the row numbers that follow the real rows
    Blank     // blank rows carry no number
};

enum class ReportPrintOn
{
    AllPages,
    FirstPage,
    LastPage,
    NotLastPage
};

struct ReportBand
{
    ReportBandKind kind = ReportBandKind::Detail;
    QString name;
    double height = 10; // mm
    // Detail band
    QString source = QStringLiteral("从表");
    // An expression giving the number of rows on a page ("[SumRow-1]" or "9"); a value of 1 or
    // more breaks the page after that many rows and is the count the blank rows pad up to.
    QString rowsPerPage;
    // Without rowsPerPage: an expression giving the number of rows (real plus blank) a note is
    // padded up to on its last page ("[SumRow-1]"), while pages break only by their height.
    QString fillRows;
    ReportFillMode fill = ReportFillMode::None;
    ReportFillNumbering fillNumbering = ReportFillNumbering::Continue;
    // Summary band: placed at the bottom of the last page, right above the page footer.
    bool printOnBottom = false;
    // Page footer (and page header)
    ReportPrintOn printOn = ReportPrintOn::AllPages;

    QVector<ReportObject> objects;
    ReportExtra extra;
};

struct ReportPage
{
    double width = 210;  // mm, the paper as it passes the printer
    double height = 297; // mm; for continuous forms the form length
    bool continuous = false;
    QString printerName; // preferred printer; empty: the caller's choice
    int copies = 1;
    // x is always measured from the paper's left edge; the bands are stacked from marginTop down
    // and the page footer ends at height - marginBottom (all 0 by default: the paper's corner).
    // Left and right margins are guides for the designer only.
    double marginLeft = 0;
    double marginTop = 0;
    double marginRight = 0;
    double marginBottom = 0;
    QString backgroundResource; // a scanned form shown in the designer and preview, never printed
    ReportExtra extra;
};

struct ReportResource
{
    QString name;
    QString mimeType = QStringLiteral("image/png");
    QByteArray data; // stored as base64 in the file
    ReportExtra extra;
};

class ReportTemplate
{
public:
    static constexpr int FormatVersion = 1;

    // Reads our XML. Returns nothing and sets *error to a Chinese message for anything that is not
    // a template of ours (other XML, a file of another program, a newer format we cannot read).
    // Throws nothing.
    static std::optional<ReportTemplate> fromXml(const QByteArray &xml, QString *error = nullptr);
    // Writes our XML. Reading our own output and writing it again gives the same bytes.
    QByteArray toXml() const;

    // The first band of a kind, or nullptr.
    const ReportBand *band(ReportBandKind kind) const;
    ReportBand *band(ReportBandKind kind);
    const ReportResource *resource(const QString &name) const;

    // Names used in the file ("pageHeader", "detail", ...).
    static QString bandKindName(ReportBandKind kind);
    static std::optional<ReportBandKind> bandKindFromName(const QString &name);
    static QString objectKindName(ReportObjectKind kind);

    int format = FormatVersion;
    QString name;
    QString locale = QStringLiteral("zh_CN");
    ReportPage page;
    QVector<ReportBand> bands; // in file order; layout places them by kind
    QVector<ReportResource> resources;
    ReportExtra extra;
};
