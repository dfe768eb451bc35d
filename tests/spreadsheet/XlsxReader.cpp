/*
 * Loads the entries of an .xlsx package into memory with libzip and parses the workbook, shared
 * string and first sheet parts with QXmlStreamReader. The constructor does all the work and closes
 * the archive before parsing, so the accessors only look things up. Shared strings are parsed
 * before the sheet, because a cell that uses one holds just its index.
 */
#include "XlsxReader.h"

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <zip.h>

namespace {

// The text of an <si> or <is> element: all of its <t> parts.
QString readStringItem(QXmlStreamReader &xml)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // readElementText also consumes the closing tag of the <t>, so depth changes only for
            // the other elements; the loop ends when the item's own end tag brings it to 0.
            if (xml.name() == QLatin1String("t"))
                text += xml.readElementText();
            else
                ++depth;
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return text;
}

} // namespace

XlsxReader::XlsxReader(const QString &path)
{
    int errorCode = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &errorCode);
    if (!archive) {
        m_error = QStringLiteral("zip_open error %1").arg(errorCode);
        return;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0)
            continue;
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file)
            continue;
        QByteArray data(qsizetype(stat.size), '\0');
        const zip_int64_t read = zip_fread(file, data.data(), stat.size);
        zip_fclose(file);
        // An entry that does not read in full is left out, as if the package lacked it.
        if (read == zip_int64_t(stat.size))
            m_entries.insert(QString::fromUtf8(stat.name), data);
    }
    zip_close(archive);

    if (!m_entries.contains(QStringLiteral("xl/worksheets/sheet1.xml"))) {
        m_error = QStringLiteral("no xl/worksheets/sheet1.xml");
        return;
    }

    // A missing part gives an empty document, on which readNext returns Invalid at once; the sheet
    // name then stays empty.
    QXmlStreamReader workbook(entry(QStringLiteral("xl/workbook.xml")));
    while (workbook.readNext() != QXmlStreamReader::Invalid && !workbook.atEnd()) {
        if (workbook.isStartElement() && workbook.name() == QLatin1String("sheet")) {
            m_sheetName = workbook.attributes().value(QLatin1String("name")).toString();
            break;
        }
    }

    QStringList shared;
    QXmlStreamReader strings(entry(QStringLiteral("xl/sharedStrings.xml")));
    while (strings.readNext() != QXmlStreamReader::Invalid && !strings.atEnd()) {
        if (strings.isStartElement() && strings.name() == QLatin1String("si"))
            shared.append(readStringItem(strings));
    }

    QXmlStreamReader sheet(entry(QStringLiteral("xl/worksheets/sheet1.xml")));
    while (sheet.readNext() != QXmlStreamReader::Invalid && !sheet.atEnd()) {
        if (!sheet.isStartElement() || sheet.name() != QLatin1String("c"))
            continue;
        const QString reference = sheet.attributes().value(QLatin1String("r")).toString();
        const QString type = sheet.attributes().value(QLatin1String("t")).toString();
        QString value;
        // Stops at the end tag of the <c>. Each branch must consume its child up to the child's
        // end tag, or the loop would leave the cell too early.
        while (sheet.readNextStartElement()) {
            if (sheet.name() == QLatin1String("v"))
                value = sheet.readElementText();
            else if (sheet.name() == QLatin1String("is"))
                value = readStringItem(sheet);
            else
                sheet.skipCurrentElement();
        }
        // The value "0" stands for the first shared string; an index outside the list gives a null
        // text.
        if (type == QLatin1String("s"))
            value = shared.value(value.toInt());
        m_cells.insert(reference, value);
    }
    if (sheet.hasError())
        m_error = sheet.errorString();
}
