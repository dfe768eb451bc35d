/*
 * Turns a ReportTemplate into XML text and back. On the way out, write() gathers the attributes of
 * an element in a list and passes them to XmlOut, which holds the text, the depth and the stack of
 * open elements. On the way in, read() checks the root, then Reader moves through the children
 * over one shared QXmlStreamReader. Both directions rely on the same name tables and struct
 * defaults: many default values are left out when writing and come back from default-constructed
 * structs when reading. A reading method starts on a start tag and consumes input through the
 * matching end tag.
 */
#include "ReportTemplateXml.h"

#include <QXmlStreamReader>

#include <cmath>

namespace {

// The answer for input refused at the root: no readable start element, a root other than "report",
// or a format attribute that is absent, not a number or below 1.
const QString NotATemplate = QStringLiteral("不是本程序的报表格式文件。");

// Escapes for two contexts, because an XML parser treats them differently. In an attribute value a
// raw newline or tab is normalised to a space, so both become character references there; in
// element text they survive as they are. A quote needs escaping just inside the quoted attribute
// value.
QString escape(const QString &text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        case '\n':
            out += attribute ? QLatin1String("&#10;") : QLatin1String("\n");
            break;
        // Escaped in both contexts: a parser turns a raw "\r" or "\r\n" into "\n", so a carriage
        // return survives reading only as a character reference.
        case '\r':
            out += QLatin1String("&#13;");
            break;
        case '\t':
            out += attribute ? QLatin1String("&#9;") : QLatin1String("\t");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A small writer of our own: QXmlStreamWriter cannot re-emit kept unknown elements verbatim and
// its formatting is not ours to fix.
class XmlOut
{
public:
    // Writes a start tag and ends in one of three ways: self-closed when there is neither text nor
    // child, closed on the same line when there is text alone, or left open when there are
    // children. The caller must call close() in the last case and in no other, or the depth and
    // the stack no longer match the text.
    void open(const QString &name, const QVector<QPair<QString, QString>> &attributes,
              const ReportExtra *extra, bool hasChildren, const QString &text = QString())
    {
        m_out += QString(m_depth * 2, QLatin1Char(' '));
        m_out += QLatin1Char('<') + name;
        for (const auto &a : attributes)
            m_out += QLatin1Char(' ') + a.first + QLatin1String("=\"") + escape(a.second, true) +
                     QLatin1Char('"');
        // Kept attributes follow the known ones. The readers put a name in `extra` when they do
        // not handle it for that element, so it does not repeat one written above; a repeated
        // attribute would make the XML malformed.
        if (extra) {
            for (const auto &a : extra->attributes)
                m_out += QLatin1Char(' ') + a.first + QLatin1String("=\"") +
                         escape(a.second, true) + QLatin1Char('"');
        }
        // Kept elements count as children even if the caller passes hasChildren as false. Callers
        // therefore test extra.elements themselves to decide whether close() is due.
        const bool children = hasChildren || (extra && !extra->elements.isEmpty());
        if (!children && text.isEmpty()) {
            m_out += QLatin1String("/>\n");
            return;
        }
        m_out += QLatin1Char('>');
        m_out += escape(text, false);
        if (!children) {
            m_out += QLatin1String("</") + name + QLatin1String(">\n");
            return;
        }
        // This newline and the indentation after it land behind the text of an element with
        // children; readTextAndKeep() strips them again when it reads a text object.
        m_out += QLatin1Char('\n');
        m_stack.push_back(name);
        ++m_depth;
    }
    // Ends the element opened last, first writing its kept elements so that they come after all
    // known children. Pass the same `extra` as to open(): open() used it to decide that the
    // element stays open, but the elements themselves are written here.
    void close(const ReportExtra *extra)
    {
        if (extra) {
            for (const ReportXmlNode &node : extra->elements)
                writeNode(node);
        }
        // The depth drops before the indentation is written, which lines the end tag up with its
        // start tag.
        --m_depth;
        m_out += QString(m_depth * 2, QLatin1Char(' '));
        m_out += QLatin1String("</") + m_stack.takeLast() + QLatin1String(">\n");
    }
    // Writes a kept element with its whole subtree by recursion. The condition for close() repeats
    // the hasChildren argument given to open(), so a leaf, which open() has already ended, is not
    // closed twice.
    void writeNode(const ReportXmlNode &node)
    {
        open(node.name, node.attributes, nullptr, !node.children.isEmpty(), node.text);
        if (!node.children.isEmpty()) {
            for (const ReportXmlNode &child : node.children)
                writeNode(child);
            close(nullptr);
        }
    }
    QByteArray bytes() const { return m_out.toUtf8(); }

private:
    // The declared encoding has to agree with bytes(), which converts the text to UTF-8.
    QString m_out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    // Names of the elements still open, innermost last; close() takes the end tag's name from
    // here.
    QStringList m_stack;
    int m_depth = 0;
};

using Attributes = QVector<QPair<QString, QString>>;

// Appends without looking for duplicates. The order of the calls is the order in the file, so a
// fixed order of calls keeps the output stable.
void add(Attributes &list, const char *name, const QString &value)
{
    list.append({QString::fromLatin1(name), value});
}

// Opaque colours get the short form "#rrggbb"; others carry alpha in front, so red with alpha 128
// becomes "#80ff0000". toColor() reads both forms.
QString colorName(const QColor &color)
{
    return color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb);
}

// Joins the names of the set bits: Left | Right (1 + 4 = 5) gives "left,right", and 15 gives
// "all". No bits give an empty string, but objectAttributes() leaves the attribute out in that
// case.
QString borderSides(int sides)
{
    if (sides == ReportBorder::All)
        return QStringLiteral("all");
    QStringList parts;
    if (sides & ReportBorder::Left)
        parts << QStringLiteral("left");
    if (sides & ReportBorder::Top)
        parts << QStringLiteral("top");
    if (sides & ReportBorder::Right)
        parts << QStringLiteral("right");
    if (sides & ReportBorder::Bottom)
        parts << QStringLiteral("bottom");
    return parts.join(QLatin1Char(','));
}

// The reverse of borderSides(), more lenient: case, blanks around a name and empty parts do not
// matter, and unknown words are skipped. Bits are ORed together, so a repeated side has no further
// effect: "Left, bottom" gives 1 | 8 = 9.
int parseBorderSides(const QString &text)
{
    int sides = 0;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed().toLower();
        if (p == QLatin1String("all"))
            sides |= ReportBorder::All;
        else if (p == QLatin1String("left"))
            sides |= ReportBorder::Left;
        else if (p == QLatin1String("top"))
            sides |= ReportBorder::Top;
        else if (p == QLatin1String("right"))
            sides |= ReportBorder::Right;
        else if (p == QLatin1String("bottom"))
            sides |= ReportBorder::Bottom;
    }
    return sides;
}

// One table for both directions, so that writing and reading cannot drift apart. A further pen
// style needs an entry here to be written and to be recognised.
const QVector<QPair<Qt::PenStyle, QString>> &penStyles()
{
    static const QVector<QPair<Qt::PenStyle, QString>> styles = {
        {Qt::SolidLine, QStringLiteral("solid")},
        {Qt::DashLine, QStringLiteral("dash")},
        {Qt::DotLine, QStringLiteral("dot")},
        {Qt::DashDotLine, QStringLiteral("dashDot")}};
    return styles;
}

// Tests single flags in a fixed order and falls back to "left", the same fallback readObject()
// uses for an unknown name. The vertical flags in the same value have no influence.
QString alignName(Qt::Alignment align)
{
    if (align & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (align & Qt::AlignRight)
        return QStringLiteral("right");
    if (align & Qt::AlignJustify)
        return QStringLiteral("justify");
    return QStringLiteral("left");
}

// The vertical counterpart of alignName(), with "middle" as the fallback, which covers
// Qt::AlignVCenter.
QString valignName(Qt::Alignment align)
{
    if (align & Qt::AlignTop)
        return QStringLiteral("top");
    if (align & Qt::AlignBottom)
        return QStringLiteral("bottom");
    return QStringLiteral("middle");
}

// The names an enumeration is written with; the first entry is also what an unknown name reads as.
template <typename E> using NameTable = QVector<QPair<E, QLatin1String>>;

// In this table and the two below, the first entry must stay equal to the default in the struct.
// The writer omits an attribute that has its default value, and an unknown name should end at that
// same default.
const NameTable<ReportOverflow> Overflows = {{ReportOverflow::Clip, QLatin1String("clip")},
                                             {ReportOverflow::Shrink, QLatin1String("shrink")},
                                             {ReportOverflow::Ellipsis, QLatin1String("ellipsis")},
                                             {ReportOverflow::Grow, QLatin1String("grow")}};
const NameTable<ReportFillMode> FillModes = {
    {ReportFillMode::None, QLatin1String("none")},
    {ReportFillMode::LastPage, QLatin1String("lastPage")},
    {ReportFillMode::EveryPage, QLatin1String("everyPage")},
    {ReportFillMode::ToPageEnd, QLatin1String("toPageEnd")}};
const NameTable<ReportPrintOn> PrintOns = {{ReportPrintOn::AllPages, QLatin1String("all")},
                                           {ReportPrintOn::FirstPage, QLatin1String("first")},
                                           {ReportPrintOn::LastPage, QLatin1String("last")},
                                           {ReportPrintOn::NotLastPage, QLatin1String("notLast")}};

// Linear search; a value not in the table is written under the first entry's name. The table must
// not be empty, since first() needs an element.
template <typename E> QString nameOf(const NameTable<E> &table, E value)
{
    for (const auto &entry : table) {
        if (entry.first == value)
            return entry.second;
    }
    return table.first().second;
}

// The match is exact and case-sensitive: "lastPage" is found, while "lastpage" yields the first
// entry.
template <typename E> E valueOf(const NameTable<E> &table, QStringView name)
{
    for (const auto &entry : table) {
        if (name == entry.second)
            return entry.first;
    }
    return table.first().first;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Builds the attributes of one object for XmlOut::open(): position and size without condition,
// then the common ones that differ from a default, then those of the object's kind. The names and
// the kinds they belong to must match readObject(), because it treats a name it does not expect
// for a kind as unknown.
Attributes objectAttributes(const ReportObject &o)
{
    const ReportObject d; // defaults are not written
    Attributes a;
    if (!o.name.isEmpty())
        add(a, "name", o.name);
    add(a, "x", ReportTemplateXml::number(o.x));
    add(a, "y", ReportTemplateXml::number(o.y));
    add(a, "w", ReportTemplateXml::number(o.w));
    add(a, "h", ReportTemplateXml::number(o.h));
    if (!o.visible.isEmpty())
        add(a, "visible", o.visible);
    if (o.printable != d.printable)
        add(a, "printable", boolText(o.printable));
    if (o.stretchToBand)
        add(a, "stretch", boolText(true));
    if (o.border.sides != d.border.sides)
        add(a, "border", borderSides(o.border.sides));
    if (o.border.width != d.border.width)
        add(a, "borderWidth", ReportTemplateXml::number(o.border.width));
    // An enumeration without a fallback name: the table is searched for the style, and the
    // attribute is added when an entry matches.
    if (o.border.style != d.border.style) {
        for (const auto &s : penStyles()) {
            if (s.first == o.border.style)
                add(a, "borderStyle", s.second);
        }
    }
    if (o.border.color != d.border.color)
        add(a, "borderColor", colorName(o.border.color));
    // An invalid colour stands for no fill, so the absence of the attribute is what expresses it.
    if (o.fill.isValid())
        add(a, "fill", colorName(o.fill));
    if (o.rotation != 0)
        add(a, "rotation", QString::number(o.rotation));
    switch (o.kind) {
    case ReportObjectKind::Text:
        if (!(o.font == d.font))
            add(a, "font", o.font.toString());
        if (o.color != d.color)
            add(a, "color", colorName(o.color));
        // Compares the names and not the flags, since one field holds both directions and
        // different flags can mean the same in the file: Qt::AlignVCenter alone and Qt::AlignLeft
        // | Qt::AlignVCenter both give "left" and "middle", so neither attribute is written.
        if (alignName(o.align) != alignName(d.align))
            add(a, "align", alignName(o.align));
        if (valignName(o.align) != valignName(d.align))
            add(a, "valign", valignName(o.align));
        if (o.wrap != d.wrap)
            add(a, "wrap", boolText(o.wrap));
        if (o.padding != d.padding)
            add(a, "padding", ReportTemplateXml::number(o.padding));
        if (o.lineSpacing != d.lineSpacing)
            add(a, "lineSpacing", ReportTemplateXml::number(o.lineSpacing));
        if (o.overflow != d.overflow)
            add(a, "overflow", nameOf(Overflows, o.overflow));
        if (!o.format.isEmpty())
            add(a, "format", o.format);
        if (o.hideZero)
            add(a, "hideZero", boolText(true));
        if (!o.nullText.isEmpty())
            add(a, "nullText", o.nullText);
        break;
    case ReportObjectKind::Image:
        if (!o.resource.isEmpty())
            add(a, "resource", o.resource);
        if (!o.imageExpression.isEmpty())
            add(a, "expression", o.imageExpression);
        if (o.keepAspect != d.keepAspect)
            add(a, "keepAspect", boolText(o.keepAspect));
        break;
    case ReportObjectKind::Barcode:
        // Type and data are written even when they are default or empty, unlike the optional
        // attributes around them.
        add(a, "type", o.barcodeType);
        add(a, "data", o.data);
        if (o.showText != d.showText)
            add(a, "showText", boolText(o.showText));
        if (!(o.font == d.font))
            add(a, "font", o.font.toString());
        break;
    // These kinds have nothing beyond the common attributes; the border attributes above describe
    // their pen or frame.
    case ReportObjectKind::Line:
    case ReportObjectKind::Rect:
        break;
    }
    return a;
}

// ---- reading -------------------------------------------------------------------------------

struct Reader
{
    // The one cursor all methods below move. Names and values it returns are views that belong to
    // the current token, so they have to be used or copied before the next readNext().
    QXmlStreamReader xml;
    // Set by readBand() for a band kind it does not know. Reading goes on to the end of that band,
    // and read() then turns the message into a failure.
    QString error;

    double toNumber(const QStringView value, double def)
    {
        bool ok = false;
        const double v = value.toDouble(&ok);
        return ok && std::isfinite(v) ? v : def;
    }
    // Accepts "true" and "false" in any case as well as "1" and "0". Other text, such as "yes",
    // gives def and not false.
    bool toBool(const QStringView value, bool def)
    {
        if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            value == QLatin1String("1"))
            return true;
        if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
            value == QLatin1String("0"))
            return false;
        return def;
    }
    QColor toColor(const QStringView value, const QColor &def)
    {
        const QColor c = QColor::fromString(value);
        return c.isValid() ? c : def;
    }

    // Reads a whole unknown element (the reader stands on its start).
    ReportXmlNode readNode()
    {
        // Name and attributes are copied first, because the reader drops them with the next token.
        ReportXmlNode node;
        node.name = xml.name().toString();
        for (const QXmlStreamAttribute &a : xml.attributes())
            node.attributes.append({a.qualifiedName().toString(), a.value().toString()});
        QString text;
        while (!xml.atEnd()) {
            xml.readNext();
            // The recursive call consumes the child through its end tag. An end tag seen by this
            // loop is therefore the one of the node itself.
            if (xml.isStartElement())
                node.children.append(readNode());
            else if (xml.isCharacters())
                text += xml.text();
            else if (xml.isEndElement())
                break;
        }
        // Blank text between children is indentation, which the writer produces anew, so it is
        // dropped. A leaf keeps its text even when blank: <a> </a> still holds one space.
        node.text = node.children.isEmpty() || !text.trimmed().isEmpty() ? text : QString();
        return node;
    }

    // Reads the text content of a known element whose children are all unknown.
    // The indentation around kept elements is not part of the text.
    QString readTextAndKeep(ReportExtra &extra)
    {
        QString text;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                extra.elements.append(readNode());
            } else if (xml.isCharacters()) {
                // Text before the first kept element is taken whole. After it, a blank piece
                // containing a newline counts as indentation and is skipped, while a blank piece
                // without one, such as a space between two elements on one line, is kept.
                const QString part = xml.text().toString();
                if (extra.elements.isEmpty() || !part.trimmed().isEmpty() ||
                    !part.contains(QLatin1Char('\n')))
                    text += part;
            } else if (xml.isEndElement()) {
                break;
            }
        }
        // The line break and indentation that XmlOut puts between the text and the first kept
        // element are still attached here: "Total\n      " followed by an element becomes "Total".
        // Without kept elements nothing is cut, so blanks and line breaks at the end of a text
        // survive.
        if (!extra.elements.isEmpty()) {
            while (text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char('\n')))
                text.chop(1);
        }
        return text;
    }

    // For known elements without text of their own: child elements are kept in `extra`, character
    // data is dropped. Attributes must have been read before the call, since it moves the reader
    // on.
    void skipToEnd(ReportExtra &extra)
    {
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement())
                extra.elements.append(readNode());
            else if (xml.isEndElement())
                break;
        }
    }

    // Starts from a default ReportObject, so an absent attribute leaves the default in place. The
    // fallbacks given to toNumber(), toBool() and toColor() apply to values that cannot be read
    // and repeat the same defaults; change them together with the struct. An attribute that
    // belongs to another kind, such as "wrap" on a line, goes to `extra` and is written back from
    // there.
    ReportObject readObject(ReportObjectKind kind)
    {
        ReportObject o;
        o.kind = kind;
        // Both directions share the field o.align but are separate attributes in the file, in
        // either order. They are collected as names and combined after the loop.
        QString halign = QStringLiteral("left");
        QString valign = QStringLiteral("middle");
        for (const QXmlStreamAttribute &attr : xml.attributes()) {
            const QString n = attr.qualifiedName().toString();
            const QStringView v = attr.value();
            if (n == QLatin1String("name"))
                o.name = v.toString();
            else if (n == QLatin1String("x"))
                o.x = toNumber(v, 0);
            else if (n == QLatin1String("y"))
                o.y = toNumber(v, 0);
            else if (n == QLatin1String("w"))
                o.w = toNumber(v, 0);
            else if (n == QLatin1String("h"))
                o.h = toNumber(v, 0);
            else if (n == QLatin1String("visible"))
                o.visible = v.toString();
            else if (n == QLatin1String("printable"))
                o.printable = toBool(v, true);
            else if (n == QLatin1String("stretch"))
                o.stretchToBand = toBool(v, false);
            else if (n == QLatin1String("border"))
                o.border.sides = parseBorderSides(v.toString());
            else if (n == QLatin1String("borderWidth"))
                o.border.width = toNumber(v, 0.2);
            else if (n == QLatin1String("borderStyle")) {
                // An unknown name matches no entry and leaves the default solid line.
                for (const auto &s : penStyles()) {
                    if (s.second == v)
                        o.border.style = s.first;
                }
            } else if (n == QLatin1String("borderColor"))
                o.border.color = toColor(v, Qt::black);
            else if (n == QLatin1String("fill"))
                o.fill = toColor(v, QColor());
            else if (n == QLatin1String("rotation"))
                o.rotation = ((v.toInt() % 360) + 360) % 360 / 90 * 90;
            else if (n == QLatin1String("font") &&
                     (kind == ReportObjectKind::Text || kind == ReportObjectKind::Barcode))
                o.font = ReportFont::fromString(v.toString());
            else if (n == QLatin1String("color") && kind == ReportObjectKind::Text)
                o.color = toColor(v, Qt::black);
            else if (n == QLatin1String("align") && kind == ReportObjectKind::Text)
                halign = v.toString();
            else if (n == QLatin1String("valign") && kind == ReportObjectKind::Text)
                valign = v.toString();
            else if (n == QLatin1String("wrap") && kind == ReportObjectKind::Text)
                o.wrap = toBool(v, true);
            else if (n == QLatin1String("padding") && kind == ReportObjectKind::Text)
                o.padding = toNumber(v, 0.5);
            else if (n == QLatin1String("lineSpacing") && kind == ReportObjectKind::Text)
                o.lineSpacing = toNumber(v, 1.0);
            else if (n == QLatin1String("overflow") && kind == ReportObjectKind::Text)
                o.overflow = valueOf(Overflows, v);
            else if (n == QLatin1String("format") && kind == ReportObjectKind::Text)
                o.format = v.toString();
            else if (n == QLatin1String("hideZero") && kind == ReportObjectKind::Text)
                o.hideZero = toBool(v, false);
            else if (n == QLatin1String("nullText") && kind == ReportObjectKind::Text)
                o.nullText = v.toString();
            else if (n == QLatin1String("resource") && kind == ReportObjectKind::Image)
                o.resource = v.toString();
            else if (n == QLatin1String("expression") && kind == ReportObjectKind::Image)
                o.imageExpression = v.toString();
            else if (n == QLatin1String("keepAspect") && kind == ReportObjectKind::Image)
                o.keepAspect = toBool(v, true);
            else if (n == QLatin1String("type") && kind == ReportObjectKind::Barcode)
                o.barcodeType = v.toString();
            else if (n == QLatin1String("data") && kind == ReportObjectKind::Barcode)
                o.data = v.toString();
            else if (n == QLatin1String("showText") && kind == ReportObjectKind::Barcode)
                o.showText = toBool(v, true);
            else
                o.extra.attributes.append({n, v.toString()});
        }
        // Starts without flags and adds exactly one horizontal and one vertical flag, so unknown
        // names end as left and middle.
        Qt::Alignment align;
        align |= halign == QLatin1String("center")    ? Qt::AlignHCenter
                 : halign == QLatin1String("right")   ? Qt::AlignRight
                 : halign == QLatin1String("justify") ? Qt::AlignJustify
                                                      : Qt::AlignLeft;
        align |= valign == QLatin1String("top")      ? Qt::AlignTop
                 : valign == QLatin1String("bottom") ? Qt::AlignBottom
                                                     : Qt::AlignVCenter;
        o.align = align;
        // Attributes are finished at this point; both calls move the reader past the object's end
        // tag, and readBand() relies on that.
        if (kind == ReportObjectKind::Text)
            o.text = readTextAndKeep(o.extra);
        else
            skipToEnd(o.extra);
        return o;
    }

    // Reads the attributes first, then the objects in file order. A band without a kind attribute
    // stays a detail band, the default of the struct.
    ReportBand readBand()
    {
        ReportBand b;
        for (const QXmlStreamAttribute &attr : xml.attributes()) {
            const QString n = attr.qualifiedName().toString();
            const QStringView v = attr.value();
            if (n == QLatin1String("kind")) {
                const auto kind = ReportTemplate::bandKindFromName(v.toString());
                if (!kind) {
                    // The loop is not left here: the band is still read to its end, and read()
                    // rejects the whole template once this method returns.
                    error = QStringLiteral("未知的区域类型：%1").arg(v.toString());
                    b.extra.attributes.append({n, v.toString()});
                } else {
                    b.kind = *kind;
                }
            } else if (n == QLatin1String("name"))
                b.name = v.toString();
            else if (n == QLatin1String("height"))
                b.height = toNumber(v, 10);
            else if (n == QLatin1String("source"))
                b.source = v.toString();
            else if (n == QLatin1String("rowsPerPage"))
                b.rowsPerPage = v.toString();
            else if (n == QLatin1String("fillRows"))
                b.fillRows = v.toString();
            else if (n == QLatin1String("fill"))
                b.fill = valueOf(FillModes, v);
            else if (n == QLatin1String("fillNumbering"))
                b.fillNumbering = v == QLatin1String("blank") ? ReportFillNumbering::Blank
                                                              : ReportFillNumbering::Continue;
            else if (n == QLatin1String("printOnBottom"))
                b.printOnBottom = toBool(v, false);
            else if (n == QLatin1String("printOn"))
                b.printOn = valueOf(PrintOns, v);
            else
                b.extra.attributes.append({n, v.toString()});
        }
        // Objects and unknown elements are consumed completely by the calls below, so the first
        // end tag met here closes the band. Whitespace between the objects is passed over.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement())
                break;
            if (!xml.isStartElement())
                continue;
            // A view into the reader's current token: it is compared before one of the calls below
            // moves the reader, and must not be used afterwards.
            const QStringView name = xml.name();
            if (name == QLatin1String("text"))
                b.objects.append(readObject(ReportObjectKind::Text));
            else if (name == QLatin1String("line"))
                b.objects.append(readObject(ReportObjectKind::Line));
            else if (name == QLatin1String("rect"))
                b.objects.append(readObject(ReportObjectKind::Rect));
            else if (name == QLatin1String("image"))
                b.objects.append(readObject(ReportObjectKind::Image));
            else if (name == QLatin1String("barcode"))
                b.objects.append(readObject(ReportObjectKind::Barcode));
            else
                b.extra.elements.append(readNode());
        }
        return b;
    }

    // Fills the page in place, so attributes that are absent keep the values p came with, here the
    // defaults of a fresh template. The copies are raised to at least 1: "0", "-3" and "abc" all
    // give 1.
    void readPage(ReportPage &p)
    {
        for (const QXmlStreamAttribute &attr : xml.attributes()) {
            const QString n = attr.qualifiedName().toString();
            const QStringView v = attr.value();
            if (n == QLatin1String("width"))
                p.width = toNumber(v, 210);
            else if (n == QLatin1String("height"))
                p.height = toNumber(v, 297);
            else if (n == QLatin1String("continuous"))
                p.continuous = toBool(v, false);
            else if (n == QLatin1String("printer"))
                p.printerName = v.toString();
            else if (n == QLatin1String("copies"))
                p.copies = qMax(1, v.toInt());
            else if (n == QLatin1String("marginLeft"))
                p.marginLeft = toNumber(v, 0);
            else if (n == QLatin1String("marginTop"))
                p.marginTop = toNumber(v, 0);
            else if (n == QLatin1String("marginRight"))
                p.marginRight = toNumber(v, 0);
            else if (n == QLatin1String("marginBottom"))
                p.marginBottom = toNumber(v, 0);
            else if (n == QLatin1String("background"))
                p.backgroundResource = v.toString();
            else
                p.extra.attributes.append({n, v.toString()});
        }
        skipToEnd(p.extra);
    }

    // Appends the resources in file order without checking for equal names.
    void readResources(ReportTemplate &t)
    {
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement())
                break;
            if (!xml.isStartElement())
                continue;
            if (xml.name() != QLatin1String("resource")) {
                // There is no `extra` for the <resources> element itself, so an unknown element
                // inside it is kept with the template's own and written back as a child of the
                // root.
                t.extra.elements.append(readNode());
                continue;
            }
            ReportResource r;
            for (const QXmlStreamAttribute &attr : xml.attributes()) {
                const QString n = attr.qualifiedName().toString();
                if (n == QLatin1String("name"))
                    r.name = attr.value().toString();
                else if (n == QLatin1String("type"))
                    r.mimeType = attr.value().toString();
                else
                    r.extra.attributes.append({n, attr.value().toString()});
            }
            // The base64 text may be surrounded by whitespace, and fromBase64() by default skips
            // characters outside its alphabet, so wrapped lines decode as well.
            r.data = QByteArray::fromBase64(readTextAndKeep(r.extra).trimmed().toLatin1());
            t.resources.append(r);
        }
    }
};

} // namespace

// The text form of a length: rounded to two decimals, with "." as the point whatever the locale,
// and without needless zeros. 12.5 goes from "12.50" to "12.5"; 100 goes from "100.00" over "100."
// to "100", as the point stops the loop before the zeros of the integer part.
QString ReportTemplateXml::number(double value)
{
    QString text = QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A value like -0.001 rounds to negative zero; a sign left over from that must not reach the
    // file.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

// Checks from the outside in: empty input, the root's name, its attributes, the version, then the
// children. The result is a complete template or nothing; *error is set on failure and left
// untouched on success.
std::optional<ReportTemplate> ReportTemplateXml::read(const QByteArray &xmlBytes, QString *error)
{
    // Callers may pass no error pointer, so the message is stored only if there is a place for it.
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return std::nullopt;
    };
    if (xmlBytes.trimmed().isEmpty())
        return fail(QStringLiteral("报表格式为空。"));

    Reader r;
    r.xml.addData(xmlBytes);
    // Passes over the XML declaration, comments and a document type before the root. atEnd() also
    // becomes true on a parse error, which ends the loop for input that is not XML.
    while (!r.xml.atEnd() && !r.xml.isStartElement())
        r.xml.readNext();
    if (r.xml.hasError() || !r.xml.isStartElement())
        return fail(NotATemplate);
    if (r.xml.name() != QLatin1String("report"))
        return fail(NotATemplate);

    ReportTemplate t;
    bool hasFormat = false;
    for (const QXmlStreamAttribute &attr : r.xml.attributes()) {
        const QString n = attr.qualifiedName().toString();
        if (n == QLatin1String("format")) {
            bool ok = false;
            t.format = attr.value().toInt(&ok);
            if (!ok || t.format < 1)
                return fail(NotATemplate);
            // Remembered separately because t.format starts at FormatVersion: without this flag, a
            // root lacking the attribute would look like a valid one.
            hasFormat = true;
        } else if (n == QLatin1String("name")) {
            t.name = attr.value().toString();
        } else if (n == QLatin1String("locale")) {
            t.locale = attr.value().toString();
        } else if (n == QLatin1String("unit")) {
            if (attr.value() != QLatin1String("mm"))
                return fail(QStringLiteral("报表格式的长度单位“%1”无法识别，只支持毫米（mm）。")
                                .arg(attr.value().toString()));
        } else {
            t.extra.attributes.append({n, attr.value().toString()});
        }
    }
    if (!hasFormat)
        return fail(NotATemplate);
    // Decided before the children are read, so a newer file gets the advice to upgrade and not an
    // error about content this version cannot interpret. With FormatVersion at 1, format="2" ends
    // here.
    if (t.format > ReportTemplate::FormatVersion)
        return fail(
            QStringLiteral("报表格式的版本（%1）比本程序能读的版本新，请升级程序。").arg(t.format));

    bool hasPage = false;
    // Each branch consumes its child entirely, so an end tag seen here is the root's. Without a
    // <page> element the page keeps its defaults, 210 x 297 mm.
    while (!r.xml.atEnd()) {
        r.xml.readNext();
        if (r.xml.isEndElement())
            break;
        if (!r.xml.isStartElement())
            continue;
        const QStringView name = r.xml.name();
        if (name == QLatin1String("page")) {
            // A template has one page setup; a second one would merge into the first.
            if (hasPage)
                return fail(
                    QStringLiteral("报表格式文件已损坏：页面设置出现了不止一次（第 %1 行）。")
                        .arg(r.xml.lineNumber()));
            hasPage = true;
            r.readPage(t.page);
        } else if (name == QLatin1String("band"))
            t.bands.append(r.readBand());
        else if (name == QLatin1String("resources"))
            r.readResources(t);
        else
            t.extra.elements.append(r.readNode());
        // Checked after every child, so the first unknown band kind ends the reading.
        if (!r.error.isEmpty())
            return fail(r.error);
    }
    // The nested methods stop quietly when the parser fails, because atEnd() ends their loops.
    // This check is what keeps a truncated or malformed file from being returned as a half-filled
    // template.
    if (r.xml.hasError())
        return fail(QStringLiteral("报表格式文件已损坏：%1（第 %2 行）")
                        .arg(r.xml.errorString())
                        .arg(r.xml.lineNumber()));
    // From here on the template counts as current, in line with write(), which puts FormatVersion
    // in the file and does not look at the format field.
    t.format = ReportTemplate::FormatVersion;
    return t;
}

// Writes root, page, bands and resources in a fixed order, whatever order they were read in; kept
// elements of the root come last. Every open() that leaves an element open needs its close() here,
// under the same condition that open() evaluates.
QByteArray ReportTemplateXml::write(const ReportTemplate &tpl)
{
    XmlOut out;
    Attributes root;
    add(root, "format", QString::number(ReportTemplate::FormatVersion));
    if (!tpl.name.isEmpty())
        add(root, "name", tpl.name);
    add(root, "locale", tpl.locale);
    add(root, "unit", QStringLiteral("mm"));
    // Declared to have children, so the root stays open until the last close(), even for a
    // template without bands.
    out.open(QStringLiteral("report"), root, &tpl.extra, true);

    const ReportPage d;
    Attributes pa;
    add(pa, "width", number(tpl.page.width));
    add(pa, "height", number(tpl.page.height));
    if (tpl.page.continuous)
        add(pa, "continuous", boolText(true));
    if (!tpl.page.printerName.isEmpty())
        add(pa, "printer", tpl.page.printerName);
    if (tpl.page.copies != 1)
        add(pa, "copies", QString::number(tpl.page.copies));
    if (tpl.page.marginLeft != d.marginLeft)
        add(pa, "marginLeft", number(tpl.page.marginLeft));
    if (tpl.page.marginTop != d.marginTop)
        add(pa, "marginTop", number(tpl.page.marginTop));
    if (tpl.page.marginRight != d.marginRight)
        add(pa, "marginRight", number(tpl.page.marginRight));
    if (tpl.page.marginBottom != d.marginBottom)
        add(pa, "marginBottom", number(tpl.page.marginBottom));
    if (!tpl.page.backgroundResource.isEmpty())
        add(pa, "background", tpl.page.backgroundResource);
    // The page has no known children: the tag closes itself unless there are kept elements, and
    // close() is called in just that case.
    out.open(QStringLiteral("page"), pa, &tpl.page.extra, false);
    if (!tpl.page.extra.elements.isEmpty())
        out.close(&tpl.page.extra);

    const ReportBand db;
    for (const ReportBand &b : tpl.bands) {
        Attributes ba;
        add(ba, "kind", ReportTemplate::bandKindName(b.kind));
        if (!b.name.isEmpty())
            add(ba, "name", b.name);
        add(ba, "height", number(b.height));
        // Row source and filling are written for detail bands alone; `source` appears even with
        // its default value.
        if (b.kind == ReportBandKind::Detail) {
            add(ba, "source", b.source);
            if (!b.rowsPerPage.isEmpty())
                add(ba, "rowsPerPage", b.rowsPerPage);
            if (!b.fillRows.isEmpty())
                add(ba, "fillRows", b.fillRows);
            if (b.fill != db.fill)
                add(ba, "fill", nameOf(FillModes, b.fill));
            if (b.fillNumbering != db.fillNumbering)
                add(ba, "fillNumbering", QStringLiteral("blank"));
        }
        if (b.printOnBottom)
            add(ba, "printOnBottom", boolText(true));
        if (b.printOn != db.printOn)
            add(ba, "printOn", nameOf(PrintOns, b.printOn));
        out.open(QStringLiteral("band"), ba, &b.extra, !b.objects.isEmpty());
        // open() has already self-closed a band with neither objects nor kept elements; calling
        // close() for it would end the root instead.
        if (b.objects.isEmpty() && b.extra.elements.isEmpty())
            continue;
        for (const ReportObject &o : b.objects) {
            const bool isText = o.kind == ReportObjectKind::Text;
            // Text objects carry their text as element content, the other kinds have attributes
            // alone. hasChildren is false, so again kept elements alone decide whether close()
            // follows.
            out.open(ReportTemplate::objectKindName(o.kind), objectAttributes(o), &o.extra, false,
                     isText ? o.text : QString());
            if (!o.extra.elements.isEmpty())
                out.close(&o.extra);
        }
        out.close(&b.extra);
    }

    // Without resources the element is left out altogether; a template read from such a file has
    // an empty list again.
    if (!tpl.resources.isEmpty()) {
        out.open(QStringLiteral("resources"), {}, nullptr, true);
        for (const ReportResource &r : tpl.resources) {
            Attributes ra;
            add(ra, "name", r.name);
            add(ra, "type", r.mimeType);
            // Base64 is plain ASCII, so the conversion from Latin-1 loses nothing and escape()
            // finds nothing to replace in it.
            out.open(QStringLiteral("resource"), ra, &r.extra, false,
                     QString::fromLatin1(r.data.toBase64()));
            if (!r.extra.elements.isEmpty())
                out.close(&r.extra);
        }
        out.close(nullptr);
    }
    // Writes the root's kept elements and its end tag, which brings the depth back to 0 and
    // empties the stack.
    out.close(&tpl.extra);
    return out.bytes();
}
