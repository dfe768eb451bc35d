#include "XlsWorkbookReader.h"

#include "AppError.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <freexl.h>

namespace {
const QString Unreadable =
    QStringLiteral("无法读取该Excel文件，文件可能已损坏，或者设有密码保护。");

QString freexlDetail(int code)
{
    return QStringLiteral("（FreeXL %1）").arg(code);
}

bool isBlank(const QVariant &value)
{
    return value.isNull() ||
           (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty());
}
} // namespace

XlsWorkbookReader::XlsWorkbookReader(const QString &path)
{
    const int opened = freexl_open(QFile::encodeName(path).constData(), &m_handle);
    if (opened != FREEXL_OK) {
        if (m_handle)
            freexl_close(m_handle);
        m_handle = nullptr;
        throw AppError(Unreadable, freexlDetail(opened));
    }
    unsigned int info = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED) {
        freexl_close(m_handle);
        m_handle = nullptr;
        throw AppError(QStringLiteral("该Excel文件设有密码保护，请先取消密码再导入。"));
    }
    unsigned int count = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        count = 0;
    for (unsigned int i = 0; i < count && i < 0xFFFF; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(m_handle, (unsigned short)i, &name) == FREEXL_OK && name)
            m_sheets.append(QString::fromUtf8(name));
        else
            m_sheets.append(QStringLiteral("Sheet%1").arg(i + 1));
    }
    if (m_sheets.isEmpty()) {
        freexl_close(m_handle);
        m_handle = nullptr;
        throw AppError(QStringLiteral("该Excel文件中没有工作表。"));
    }
}

XlsWorkbookReader::~XlsWorkbookReader()
{
    if (m_handle)
        freexl_close(m_handle);
}

void XlsWorkbookReader::select(int sheet, unsigned int *rows, unsigned short *columns)
{
    if (sheet < 0 || sheet >= m_sheets.size())
        throw AppError(QStringLiteral("工作表不存在。"));
    int result = freexl_select_active_worksheet(m_handle, (unsigned short)sheet);
    if (result == FREEXL_OK)
        result = freexl_worksheet_dimensions(m_handle, rows, columns);
    if (result != FREEXL_OK)
        throw AppError(Unreadable, freexlDetail(result));
}

int XlsWorkbookReader::declaredRowCount(int sheet)
{
    unsigned int rows = 0;
    unsigned short columns = 0;
    select(sheet, &rows, &columns);
    return int(qMin(rows, 0x7FFFFFFFu));
}

void XlsWorkbookReader::readRows(int sheet, const std::function<bool(const SheetRow &)> &row)
{
    unsigned int rows = 0;
    unsigned short columns = 0;
    select(sheet, &rows, &columns);
    SheetRow current;
    for (unsigned int r = 0; r < rows; ++r) {
        current.number = int(r) + 1;
        current.cells.clear();
        current.cells.reserve(columns);
        bool any = false;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            QVariant cell;
            if (freexl_get_cell_value(m_handle, r, c, &value) == FREEXL_OK) {
                switch (value.type) {
                case FREEXL_CELL_INT:
                    cell = double(value.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell = value.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell = QString::fromUtf8(value.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                    cell =
                        QDate::fromString(QString::fromUtf8(value.value.text_value), Qt::ISODate);
                    break;
                case FREEXL_CELL_DATETIME:
                    cell = QDateTime::fromString(QString::fromUtf8(value.value.text_value),
                                                 QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    break;
                case FREEXL_CELL_TIME:
                    cell = QString::fromUtf8(value.value.text_value);
                    break;
                default:
                    break;
                }
            }
            any = any || !isBlank(cell);
            current.cells.append(cell);
        }
        if (any && !row(current))
            return;
    }
}
