#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <string>
#include <vector>

// A pull scanner for the large parts of an .xlsx package (worksheets, shared strings), fed with
// the pieces of UTF-8 the zip gives out. It knows what these parts use: elements, attributes,
// character data with the five named entities and character references, CDATA sections,
// comments and processing instructions; element names lose their namespace prefix. It checks
// that elements nest properly and not too deep, and refuses a document type declaration (so no
// entity is ever expanded). It works on the bytes,
// several times faster than QXmlStreamReader, which decodes every character to UTF-16 first.
class XlsxXmlScanner
{
public:
    // Elements open at once at most; the parts of a workbook nest fewer than twenty deep.
    static constexpr int DepthLimit = 256;

    enum class Token
    {
        NeedData, // everything given so far is consumed; add data or finish()
        Start,    // a start tag; name() and attribute() tell about it
        End,      // an end tag, also given right after the start of an empty element
        Text,     // character data; appendText() gives it decoded
        Done,     // the document is complete
        Error     // the document is malformed or truncated; error() tells why
    };

    void addData(const char *data, qsizetype size);
    // No more data will come: what is left must finish the document.
    void finish() { m_finished = true; }
    Token next();

    // The local name of the current start or end tag.
    QByteArrayView name() const { return m_name; }
    // The raw value of an attribute of the current start tag, by local name; empty when absent.
    QByteArrayView attribute(QByteArrayView localName) const;
    // The value decoded to text.
    QString attributeText(QByteArrayView localName) const;
    // Appends the current text token decoded to UTF-8, at most up to `limit` bytes in all;
    // false when the text holds a malformed reference.
    bool appendText(QByteArray &out, qsizetype limit) const;
    const QString &error() const { return m_error; }

    // Decodes character data or an attribute value (entities and character references).
    static bool decode(QByteArrayView raw, QByteArray &out, qsizetype limit);

private:
    Token fail(const QString &why);
    Token startTag(qsizetype end);

    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_finished = false;
    bool m_pendingEnd = false;
    bool m_rootSeen = false;
    bool m_cdata = false;
    QByteArrayView m_name;
    QByteArrayView m_text;
    struct Attribute
    {
        QByteArrayView name;
        QByteArrayView value;
    };
    std::vector<Attribute> m_attributes;
    std::vector<std::string> m_open;
    QString m_error;
};
