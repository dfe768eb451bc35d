/*
 * Opens an .xls file through libfreexl, makes its first worksheet the active one and hands its
 * cells out as QVariants. The constructor does the opening and stores any failure in m_error;
 * sheetNames and cell look at m_error before they use the handle, so after a failure they give an
 * empty list or a marker text. The handle stays open until the destructor, because cells are
 * fetched from libfreexl one call at a time.
 */
#include "FreexlReader.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <freexl.h>

FreexlReader::FreexlReader(const QString &path)
{
    unsigned int rows = 0;
    unsigned short columns = 0;
    int result = freexl_open(QFile::encodeName(path).constData(), &m_handle);
    if (result != FREEXL_OK) {
        m_error = QStringLiteral("freexl_open: error %1").arg(result);
        return;
    }
    // Dimensions and cell values refer to the active worksheet, so it has to be selected before
    // either is asked for.
    result = freexl_select_active_worksheet(m_handle, 0);
    if (result == FREEXL_OK)
        result = freexl_worksheet_dimensions(m_handle, &rows, &columns);
    if (result != FREEXL_OK) {
        m_error = QStringLiteral("freexl: error %1 reading the first sheet").arg(result);
        return;
    }
    m_rows = int(rows);
    m_columns = columns;
}

FreexlReader::~FreexlReader()
{
    if (m_handle)
        freexl_close(m_handle);
}

QStringList FreexlReader::sheetNames() const
{
    QStringList names;
    unsigned int count = 0;
    if (!m_error.isEmpty() ||
        freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return names;
    for (unsigned short i = 0; i < count; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(m_handle, i, &name) == FREEXL_OK)
            names.append(QString::fromUtf8(name));
    }
    return names;
}

QVariant FreexlReader::cell(int row, int column) const
{
    // Text, dates and times share text_value, so the type tag decides how it is parsed.
    FreeXL_CellValue value;
    if (!m_error.isEmpty() || freexl_get_cell_value(m_handle, unsigned(row),
                                                    (unsigned short)(column), &value) != FREEXL_OK)
        return QStringLiteral("<unreadable>");
    switch (value.type) {
    case FREEXL_CELL_INT:
        return qlonglong(value.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return value.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return QString::fromUtf8(value.value.text_value);
    case FREEXL_CELL_DATE:
        return QDate::fromString(QString::fromUtf8(value.value.text_value), Qt::ISODate);
    case FREEXL_CELL_DATETIME:
        return QDateTime::fromString(QString::fromUtf8(value.value.text_value),
                                     QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A time comes back as marked text, such as <time 08:05:09>, and so cannot equal a date.
    case FREEXL_CELL_TIME:
        return QStringLiteral("<time %1>").arg(QString::fromUtf8(value.value.text_value));
    default:
        return {};
    }
}
