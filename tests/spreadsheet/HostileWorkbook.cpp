/*
 * Builds .xlsx packages from parts described as a head, a repeated unit and a tail, and feeds them
 * to libzip piece by piece, so that a part of hundreds of megabytes needs only small buffers.
 * write() starts from five small plain parts, replaces the one that the case name selects and
 * hands all five to writePackage(). There each part becomes a heap-allocated Source, and libzip
 * pulls its bytes through produce() while zip_close() packs them. The Source therefore has to
 * outlive the loop that adds the entries.
 */
#include "HostileWorkbook.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <zip.h>

#include <cstring>

namespace {
// Starts with a blank so that it can follow an element name directly. The constants below are
// built from it, so it has to be defined before them.
const QByteArray Namespace = " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
const QByteArray WorkbookXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook" + Namespace +
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
    "<sheet name=\"商品\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const QByteArray RelsXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas."
    "openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
    "Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
// The one cell has type "s" and value 0, so its text is entry 0 of StringsXml.
const QByteArray SheetXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet" + Namespace +
                            "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                            "</sheetData></worksheet>";
const QByteArray StringsXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst" + Namespace +
                              " count=\"1\" uniqueCount=\"1\"><si><t>商品编码</t></si></sst>";
const QByteArray StylesXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet" + Namespace +
                             "><cellXfs count=\"1\"><xf numFmtId=\"0\"/></cellXfs></styleSheet>";

// A part made of a head, a unit repeated many times and a tail.
struct Part
{
    QByteArray head;
    QByteArray unit;
    // With 0 the unit is left out and the part is the head followed by the tail.
    qint64 repeat = 0;
    QByteArray tail;
    zip_int32_t method = ZIP_CM_DEFLATE;

    // Has to match exactly what produce() delivers, because this figure is reported to libzip as
    // the entry's size. The tag "<a>" repeated 5,000,000 times counts 15,000,000 bytes plus the
    // head.
    qint64 size() const { return head.size() + unit.size() * repeat + tail.size(); }
};

// Gives a Part's bytes to libzip as it packs them.
struct Source
{
    Part part;
    // Position in the unpacked bytes, from 0 to part.size(); it carries the progress from one read
    // command to the next.
    qint64 offset = 0;
};

// Callback that libzip drives with commands. Reads compute each byte range from the offset alone:
// with a head of 10 bytes and the unit "<a>" twice, the body ends at 16, and offset 14 falls at
// (14 - 10) % 3 = 1 inside the unit, so "a>" is copied next.
zip_int64_t produce(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    Source &s = *static_cast<Source *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // Opening rewinds, so the source delivers the same bytes again if libzip opens it more
        // than once.
        s.offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        char *out = static_cast<char *>(data);
        zip_uint64_t done = 0;
        const qint64 total = s.part.size();
        // Stops when the buffer is full or the part is used up. A call that starts at the end
        // returns 0, which tells libzip that the data is complete.
        while (done < length && s.offset < total) {
            // For a part without a unit this equals the head's size, so the branch with the modulo
            // is not reached and nothing is divided by zero.
            const qint64 bodyEnd = s.part.head.size() + s.part.unit.size() * s.part.repeat;
            const QByteArray *piece;
            qint64 at;
            if (s.offset < s.part.head.size()) {
                piece = &s.part.head;
                at = s.offset;
            } else if (s.offset < bodyEnd) {
                piece = &s.part.unit;
                at = (s.offset - s.part.head.size()) % s.part.unit.size();
            } else {
                piece = &s.part.tail;
                at = s.offset - bodyEnd;
            }
            // A copy ends at the piece's end or the buffer's end, whichever comes first; the loop
            // then picks the next piece.
            const qint64 n = qMin<qint64>(piece->size() - at, qint64(length - done));
            std::memcpy(out + done, piece->constData() + at, size_t(n));
            done += zip_uint64_t(n);
            s.offset += n;
        }
        return zip_int64_t(done);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        st->size = zip_uint64_t(s.part.size());
        // Marks the size as the only field filled in here.
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        // Frees what writePackage() allocated. The reference s must not be used after this.
        delete &s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list of commands is variadic and ends with -1.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        return -1;
    }
}

Part plain(const QByteArray &xml)
{
    return {xml, QByteArray(), 0, QByteArray()};
}

// Packs the parts in list order. False means that the file could not be created, a compression
// method is not available, an entry was refused or the final packing failed.
bool writePackage(const QString &path, const QList<QPair<const char *, Part>> &parts)
{
    // ZIP_EXCL makes zip_open() fail on an existing file, so an earlier one has to go first.
    QFile::remove(path);
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!zip)
        return false;
    for (const auto &entry : parts) {
        // The second argument asks about compressing, not unpacking. bzip2 is an optional feature
        // of libzip, so its absence is reported before anything is written.
        if (!zip_compression_method_supported(entry.second.method, 1)) {
            zip_discard(zip);
            return false;
        }
        // Once zip_file_add() succeeds the archive owns the source. When it fails, ownership stays
        // here, and freeing the source sends the command that deletes the Source.
        zip_source_t *source = zip_source_function(zip, produce, new Source{entry.second, 0});
        const zip_int64_t index = zip_file_add(zip, entry.first, source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
        zip_set_file_compression(zip, zip_uint64_t(index), entry.second.method, 1);
    }
    // The parts are read and compressed only now.
    return zip_close(zip) == 0;
}

// Elements opened and never closed, after the head of the part.
Part nested(const QByteArray &head, qint64 depth)
{
    // Without a tail every "<a>" stays open, and the text ends at the deepest level.
    return {head, "<a>", depth, QByteArray()};
}

// A document type under one kilobyte in which each level names the previous one ten times: lol1
// stands for 10 "lol", lol2 for 100 and lol9 for 1,000,000,000, about 3 GB of text once expanded.
QByteArray laughs()
{
    QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        dtd += "<!ENTITY lol" + QByteArray::number(level) + " \"";
        // The base entity has no number, so level 1 repeats "&lol;" and level 2 repeats "&lol1;".
        for (int i = 0; i < 10; ++i)
            dtd += "&lol" + (level > 1 ? QByteArray::number(level - 1) : QByteArray()) + ";";
        dtd += "\">";
    }
    return dtd + "]>";
}
} // namespace

QStringList HostileWorkbook::cases()
{
    // These names are the strings that write() compares with; a case has to be added in both
    // places.
    return {QStringLiteral("nesting-workbook"), QStringLiteral("nesting-rels"),
            QStringLiteral("nesting-styles"),   QStringLiteral("nesting-strings"),
            QStringLiteral("nesting-sheet"),    QStringLiteral("laughs-workbook"),
            QStringLiteral("laughs-strings"),   QStringLiteral("laughs-sheet"),
            QStringLiteral("bomb-bzip2"),       QStringLiteral("empty-strings")};
}

// An unknown name also gives false, before any file is touched.
bool HostileWorkbook::write(const QString &name, const QString &path, double scale)
{
    // A scale of 0.001 turns 5,000,000 into 5,000, and at least one unit always remains. The
    // entity cases have a fixed size and ignore the scale.
    const auto count = [scale](qint64 full) { return qMax<qint64>(1, qint64(full * scale)); };
    // Five million levels: 15 MB, within the size any part may have.
    const qint64 depth = count(5000000);
    Part workbook = plain(WorkbookXml);
    Part rels = plain(RelsXml);
    Part sheet = plain(SheetXml);
    Part strings = plain(StringsXml);
    Part styles = plain(StylesXml);
    const QByteArray laughter = laughs() + "<x>&lol9;</x>";
    if (name == QLatin1String("nesting-workbook"))
        workbook = nested("<workbook" + Namespace + "><sheets>", depth);
    else if (name == QLatin1String("nesting-rels"))
        rels = nested("<Relationships>", depth);
    else if (name == QLatin1String("nesting-styles"))
        styles = nested("<styleSheet" + Namespace + "><cellXfs>", depth);
    else if (name == QLatin1String("nesting-strings"))
        strings = nested("<sst" + Namespace + "><si>", depth);
    else if (name == QLatin1String("nesting-sheet"))
        sheet = nested("<worksheet" + Namespace + "><sheetData><row r=\"1\">", depth);
    else if (name == QLatin1String("laughs-workbook"))
        workbook = plain(laughs() + WorkbookXml.mid(WorkbookXml.indexOf("<workbook"))
                                        .replace("name=\"商品\"", "name=\"&lol9;\""));
    else if (name == QLatin1String("laughs-strings"))
        strings = plain(laughs() + "<sst" + Namespace + "><si><t>&lol9;</t></si></sst>");
    else if (name == QLatin1String("laughs-sheet"))
        sheet = plain(laughter);
    else if (name == QLatin1String("bomb-bzip2"))
        // 64 MB of blanks between the cells pack into a few kilobytes.
        sheet = {"<worksheet" + Namespace + "><sheetData>", QByteArray(4096, ' '), count(16384),
                 "</sheetData></worksheet>", ZIP_CM_BZIP2};
    else if (name == QLatin1String("empty-strings"))
        // Sixty million empty strings: 300 MB of XML packed into about 1 MB.
        strings = {"<sst" + Namespace + ">", "<si/>", count(60000000), "</sst>"};
    else
        return false;
    // The reader's path runs from the workbook's rId1 through the relationships to
    // worksheets/sheet1.xml, so these entry names have to agree with RelsXml.
    return writePackage(path, {{"xl/workbook.xml", workbook},
                               {"xl/_rels/workbook.xml.rels", rels},
                               {"xl/worksheets/sheet1.xml", sheet},
                               {"xl/sharedStrings.xml", strings},
                               {"xl/styles.xml", styles}});
}
