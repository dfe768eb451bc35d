/*
 * Turns XML that arrives in pieces into start, end and text tokens without building a tree.
 * addData() appends to one buffer, next() moves a position through it and asks for more whenever a
 * token is not complete yet, and startTag() splits a complete start tag into its name and
 * attributes. Names, attribute values and text are views into that buffer, so a caller has to use
 * or copy them before the next addData(). Text stays raw until appendText() or attributeText()
 * decodes it. The first error is final: next() returns nothing else after it.
 */
#include "XlsxXmlScanner.h"

#include <cstring>

namespace {
// A token that grows beyond this without ending is not part of any sheet a program writes (a
// cell's longest text, every character a reference, is under 300 KB).
constexpr qsizetype TokenLimit = 8 * 1024 * 1024;

// XML's four white space characters, spelled out because isspace() also takes vertical tab and
// form feed and depends on the locale.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The result is a view of the same bytes: "x:row" gives "row", and a name without a colon comes
// back whole.
QByteArrayView localName(QByteArrayView name)
{
    const qsizetype colon = name.lastIndexOf(':');
    return colon < 0 ? name : name.sliced(colon + 1);
}

qsizetype find(const QByteArray &buffer, qsizetype from, const char *what)
{
    return buffer.indexOf(what, from);
}

// The code's size decides how many bytes carry it, six bits in each byte after the first. 0x20AC
// takes the third branch and gives E2 82 AC. decode() has already refused surrogates and codes
// above 0x10FFFF.
void appendUtf8(QByteArray &out, char32_t code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3F)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}
} // namespace

void XlsxXmlScanner::addData(const char *data, qsizetype size)
{
    // The consumed bytes are dropped here and not in next(), so the views of the last token hold
    // until the caller adds data.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(data, size);
}

XlsxXmlScanner::Token XlsxXmlScanner::fail(const QString &why)
{
    // The first reason is kept, and a non-empty m_error is also what makes next() stop for good.
    if (m_error.isEmpty())
        m_error = why;
    return Token::Error;
}

XlsxXmlScanner::Token XlsxXmlScanner::next()
{
    if (!m_error.isEmpty())
        return Token::Error;
    // The second half of an empty element. m_name still holds the name from its start tag, and
    // nothing is popped because startTag() did not push it.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        return Token::End;
    }
    // Reached when the token at m_pos has no end in the buffer. After finish() that means a
    // cut-off document; before it, more data may help as long as the token is within TokenLimit.
    const auto needData = [this] {
        if (m_finished)
            return fail(QStringLiteral("XML数据不完整"));
        if (m_buffer.size() - m_pos > TokenLimit)
            return fail(QStringLiteral("XML数据过长"));
        return Token::NeedData;
    };
    for (;;) {
        const qsizetype size = m_buffer.size();
        const char *b = m_buffer.constData();
        if (m_pos >= size) {
            if (!m_finished)
                return Token::NeedData;
            if (m_open.empty() && m_rootSeen)
                return Token::Done;
            return fail(QStringLiteral("XML数据不完整"));
        }
        if (b[m_pos] != '<') {
            const qsizetype lt = m_buffer.indexOf('<', m_pos);
            qsizetype end = lt;
            if (lt < 0) {
                end = size;
                if (!m_finished) {
                    // Keep a reference, or a carriage return before a line feed, that may go
                    // on in the next piece for later.
                    const qsizetype amp = m_buffer.lastIndexOf('&');
                    // With "a &am" at the end of a piece, only "a " is given out now and "&am"
                    // waits for its semicolon. One run of text can thus arrive as several Text
                    // tokens, which the caller has to join.
                    if (amp >= m_pos && m_buffer.indexOf(';', amp) < 0)
                        end = amp;
                    if (end > m_pos && b[end - 1] == '\r')
                        --end;
                    if (end <= m_pos)
                        return needData();
                }
            }
            m_text = QByteArrayView(b + m_pos, end - m_pos);
            m_pos = end;
            m_cdata = false;
            // Before and after the root element only white space may stand; it is skipped without
            // a token.
            if (m_open.empty()) {
                for (const char c : m_text) {
                    if (!isSpace(c))
                        return fail(QStringLiteral("XML元素之外有文字"));
                }
                continue;
            }
            return Token::Text;
        }
        // Markup: wait until its start can be told apart.
        if ((size - m_pos < 9 && !m_finished) || size - m_pos < 2)
            return needData();
        // Unless the data is finished, at least nine bytes are present here, the length of a CDATA
        // opening. A six-byte closing tag at the end of a piece is therefore given out only after
        // more data or finish().
        if (b[m_pos + 1] == '!' || b[m_pos + 1] == '?') {
            if (std::memcmp(b + m_pos, "<!--", qMin<qsizetype>(4, size - m_pos)) == 0) {
                // The search starts behind the opening's own dashes, so they cannot count as part
                // of the comment's end.
                const qsizetype end = find(m_buffer, m_pos + 4, "-->");
                if (end < 0)
                    return needData();
                m_pos = end + 3;
                continue;
            }
            if (b[m_pos + 1] == '?') {
                const qsizetype end = find(m_buffer, m_pos + 2, "?>");
                if (end < 0)
                    return needData();
                m_pos = end + 2;
                continue;
            }
            if (size - m_pos >= 9 && std::memcmp(b + m_pos, "<![CDATA[", 9) == 0) {
                const qsizetype end = find(m_buffer, m_pos + 9, "]]>");
                if (end < 0)
                    return needData();
                m_text = QByteArrayView(b + m_pos + 9, end - m_pos - 9);
                m_pos = end + 3;
                m_cdata = true;
                if (m_open.empty())
                    return fail(QStringLiteral("XML元素之外有文字"));
                return Token::Text;
            }
            // A document type declaration ends up here, and so does a CDATA opening cut short by
            // the end of the data.
            return fail(QStringLiteral("不支持的XML声明"));
        }
        if (b[m_pos + 1] == '/') {
            const qsizetype gt = m_buffer.indexOf('>', m_pos + 2);
            if (gt < 0)
                return needData();
            QByteArrayView name(b + m_pos + 2, gt - m_pos - 2);
            while (!name.isEmpty() && isSpace(name.back()))
                name.chop(1);
            // The full names are compared, prefix included, though the caller sees the local name
            // only: "x:row" is not closed by "row".
            if (m_open.empty() ||
                QByteArrayView(m_open.back().data(), qsizetype(m_open.back().size())) != name)
                return fail(QStringLiteral("XML元素的结束标记不匹配"));
            m_open.pop_back();
            m_name = localName(name);
            m_pos = gt + 1;
            return Token::End;
        }
        // A start tag ends at the first '>' outside a quoted attribute value.
        char quote = 0;
        qsizetype end = m_pos + 1;
        for (; end < size; ++end) {
            const char c = b[end];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (end >= size)
            return needData();
        return startTag(end);
    }
}

// Reads the tag between m_pos and its closing bracket at `end`. No index passes `end`, so a broken
// tag fails here instead of running into what follows.
XlsxXmlScanner::Token XlsxXmlScanner::startTag(qsizetype end)
{
    const char *b = m_buffer.constData();
    qsizetype i = m_pos + 1;
    const qsizetype nameStart = i;
    while (i < end && !isSpace(b[i]) && b[i] != '/')
        ++i;
    const QByteArrayView name(b + nameStart, i - nameStart);
    if (name.isEmpty())
        return fail(QStringLiteral("XML元素没有名称"));
    m_attributes.clear();
    bool empty = false;
    for (;;) {
        while (i < end && isSpace(b[i]))
            ++i;
        if (i >= end)
            break;
        if (b[i] == '/') {
            // The slash of an empty element must stand directly before the closing bracket.
            if (i + 1 != end)
                return fail(QStringLiteral("XML元素格式错误"));
            empty = true;
            break;
        }
        const qsizetype attributeStart = i;
        while (i < end && b[i] != '=' && !isSpace(b[i]))
            ++i;
        const QByteArrayView attribute(b + attributeStart, i - attributeStart);
        while (i < end && isSpace(b[i]))
            ++i;
        // An attribute without a value, as HTML allows, is an error in XML.
        if (attribute.isEmpty() || i >= end || b[i] != '=')
            return fail(QStringLiteral("XML属性格式错误"));
        ++i;
        while (i < end && isSpace(b[i]))
            ++i;
        if (i >= end || (b[i] != '"' && b[i] != '\''))
            return fail(QStringLiteral("XML属性格式错误"));
        const char quote = b[i++];
        const qsizetype valueStart = i;
        while (i < end && b[i] != quote)
            ++i;
        if (i >= end)
            return fail(QStringLiteral("XML属性格式错误"));
        // The prefix goes here too, so "r:id" is found as "id". The value stays raw, references
        // included.
        m_attributes.push_back(
            {localName(attribute), QByteArrayView(b + valueStart, i - valueStart)});
        ++i;
    }
    if (m_open.empty() && m_rootSeen)
        return fail(QStringLiteral("XML文档有多个根元素"));
    m_rootSeen = true;
    m_name = localName(name);
    if (empty) {
        // An empty element is not put on m_open and does not count towards the depth; next() gives
        // its End from this flag.
        m_pendingEnd = true;
    } else {
        // Every open element costs a little memory: nesting beyond any real part is refused.
        if (m_open.size() >= size_t(DepthLimit))
            return fail(QStringLiteral("XML元素嵌套过深"));
        // The name is copied, since the buffer's bytes move before the end tag arrives.
        m_open.emplace_back(name.data(), size_t(name.size()));
    }
    m_pos = end + 1;
    return Token::Start;
}

QByteArrayView XlsxXmlScanner::attribute(QByteArrayView localName) const
{
    // The first match wins, and an attribute with an empty value looks the same as a missing one.
    for (const Attribute &a : m_attributes) {
        if (a.name == localName)
            return a.value;
    }
    return {};
}

QString XlsxXmlScanner::attributeText(QByteArrayView localName) const
{
    const QByteArrayView raw = attribute(localName);
    if (!raw.contains('&'))
        return QString::fromUtf8(raw);
    QByteArray decoded;
    // The raw size is limit enough, as a reference is longer than the UTF-8 it stands for:
    // "&#65536;" is eight bytes and gives four. Decoding ends at a malformed reference, and the
    // text before it is returned.
    decode(raw, decoded, raw.size());
    return QString::fromUtf8(decoded);
}

bool XlsxXmlScanner::appendText(QByteArray &out, qsizetype limit) const
{
    if (m_cdata) {
        // The limit counts what `out` already holds: with 90 bytes there and a limit of 100, a
        // token of 30 adds 10. References are not decoded in CDATA.
        out.append(m_text.first(qBound<qsizetype>(0, limit - out.size(), m_text.size())));
        return true;
    }
    return decode(m_text, out, limit);
}

bool XlsxXmlScanner::decode(QByteArrayView raw, QByteArray &out, qsizetype limit)
{
    qsizetype i = 0;
    const qsizetype size = raw.size();
    const char *b = raw.data();
    // Reaching the limit ends the loop with true, and the rest of the text is not checked.
    while (i < size && out.size() < limit) {
        // A run of plain characters goes in at once.
        qsizetype run = i;
        while (run < size && b[run] != '&' && b[run] != '\r')
            ++run;
        if (run > i) {
            out.append(b + i, qMin(run - i, limit - out.size()));
            i = run;
            continue;
        }
        if (b[i] == '\r') {
            // Line ends read as a line feed, as in every XML reader.
            out.append('\n');
            // A carriage return and line feed together make one line feed. next() holds back a
            // carriage return at the end of a piece for this reason: split in two tokens, the pair
            // would give two.
            i += i + 1 < size && b[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        const qsizetype semicolon = raw.indexOf(';', i);
        // The highest code point, "&#1114111;", has its semicolon 9 bytes after the ampersand, so
        // 12 leaves room for a few leading zeros.
        if (semicolon < 0 || semicolon - i > 12)
            return false;
        const QByteArrayView entity(b + i + 1, semicolon - i - 1);
        if (entity == "lt") {
            out.append('<');
        } else if (entity == "gt") {
            out.append('>');
        } else if (entity == "amp") {
            out.append('&');
        } else if (entity == "quot") {
            out.append('"');
        } else if (entity == "apos") {
            out.append('\'');
        } else if (entity.size() >= 2 && entity.front() == '#') {
            const bool hex = entity.at(1) == 'x';
            bool ok = false;
            // "&#x41;" is read in base 16 and "&#65;" in base 10, both giving 65, an "A". With no
            // digits toUInt() clears `ok`, and the reference is refused.
            const uint code = entity.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            appendUtf8(out, char32_t(code));
        } else {
            return false;
        }
        i = semicolon + 1;
    }
    return true;
}
