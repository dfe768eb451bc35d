/*
 * Turns a template and its input into a ReportDocument and writes finished documents to PDF files
 * or images. ReportLayouter compiles and lays out; painting is left to ReportDocument::paintPage.
 * The checks reuse these steps: check stops after compiling, and checkFit prepares a trial
 * document with at most one detail row. prepare and exportPdf throw problems as AppError, while
 * the check methods return them as text.
 */
#include "ReportEngine.h"

#include "AppError.h"
#include "ReportFonts.h"
#include "ReportLayouter.h"
#include "ReportTextTemplate.h"

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

void ReportEngine::installFontSubstitutions()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (const QString &name : ReportFonts::windowsChineseFonts())
        QFont::insertSubstitutions(name, ReportFonts::standIns(name));
}

ReportDocument ReportEngine::prepare(const ReportTemplate &tpl, const ReportInput &input)
{
    if (!QGuiApplication::instance())
        throw AppError(QStringLiteral("报表引擎需要图形界面环境。"));
    installFontSubstitutions();
    if (tpl.page.width <= 1 || tpl.page.height <= 1)
        throw AppError(QStringLiteral("报表格式有错误：\n"), QStringLiteral("纸张大小无效。"));
    ReportLayouter layouter(tpl, input);
    layouter.compile();
    std::shared_ptr<ReportDocumentData> data = layouter.run(0);
    // The page count is known only now: texts that show it are laid out once more.
    if (layouter.needsPageCount())
        data = layouter.run(int(data->pages.size()));
    return ReportDocument(data);
}

QString ReportEngine::check(const ReportTemplate &tpl, const ReportInput &input)
{
    if (tpl.page.width <= 1 || tpl.page.height <= 1)
        return QStringLiteral("报表格式有错误：\n纸张大小无效。");
    try {
        ReportLayouter layouter(tpl, input);
        layouter.compile();
    } catch (const AppError &e) {
        return e.fullText();
    }
    return {};
}

QString ReportEngine::checkFit(const ReportTemplate &tpl, const ReportInput &input)
{
    // Errors found by check also give an empty answer here, so an empty result does not prove the
    // template valid.
    if (!check(tpl, input).isEmpty() || !tpl.band(ReportBandKind::Detail))
        return {};
    // A copy cut to one row, so that the page count reflects paper and bands, not the amount of
    // data.
    ReportInput one = input;
    if (one.detail.rows.size() > 1)
        one.detail.rows.resize(1);
    int pages = 0;
    try {
        pages = prepare(tpl, one).pageCount();
    } catch (const AppError &) {
        return {};
    }
    if (pages <= 1)
        return {};
    auto mm = [](double v) {
        return QString::number(v, 'f', 1).remove(QRegularExpression(QStringLiteral("\\.0$")));
    };
    return QStringLiteral(
               "按现在的纸张（%1 × %2 毫米）和上、下边距（%3 / %4 毫米），各区域和明细的补空行"
               "在一页内放不下：只有一行明细的单据也会打印成 %5 页。\n"
               "请减小上、下边距、区域高度或明细的每页行数。")
        .arg(mm(tpl.page.width), mm(tpl.page.height), mm(tpl.page.marginTop),
             mm(tpl.page.marginBottom))
        .arg(pages);
}

ReportDocument ReportEngine::join(const QVector<ReportDocument> &documents)
{
    auto data = std::make_shared<ReportDocumentData>();
    for (const ReportDocument &doc : documents) {
        const ReportDocumentData *part = doc.data();
        if (!part)
            continue;
        // Holds until a document has added a page or a warning; until then the next document
        // overwrites these values.
        if (data->pages.isEmpty() && data->warnings.isEmpty()) {
            data->title = part->title;
            data->printerName = part->printerName;
            data->copies = part->copies;
            data->continuous = part->continuous;
            data->background = part->background;
        }
        // Pages are appended as laid out, so page numbers in their texts stay those of the single
        // documents.
        data->pages += part->pages;
        for (const QString &w : part->warnings) {
            if (!data->warnings.contains(w))
                data->warnings << w;
        }
    }
    return ReportDocument(data);
}

void ReportEngine::applyPageLayout(const ReportDocument &doc, int page, QPagedPaintDevice &device)
{
    const QSizeF size = doc.pageSizeMm(page);
    if (size.isEmpty())
        return;
    // ExactMatch keeps a custom size from snapping to a similar standard one, and Portrait leaves
    // width and height unswapped even for wide paper. Zero margins put the origin at the paper
    // corner.
    const QPageSize pageSize(size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    device.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter));
}

void ReportEngine::exportPdf(const ReportDocument &doc, const QString &path)
{
    if (doc.pageCount() == 0)
        throw AppError(QStringLiteral("报表没有可输出的页。"));
    {
        // Opened only to get the reason for a failure; the block closes it before the writer opens
        // the same path. WriteOnly empties an existing file, so the page count is tested first.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            throw AppError(QStringLiteral("无法写入文件“%1”：").arg(path), probe.errorString());
    }
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("栖川销售送货单软件"));
    writer.setTitle(doc.title());
    applyPageLayout(doc, 0, writer);
    QPainter painter;
    if (!painter.begin(&writer))
        throw AppError(QStringLiteral("无法写入文件“%1”。").arg(path));
    for (int page = 0; page < doc.pageCount(); ++page) {
        if (page > 0) {
            // Must come before newPage(), which starts the page with the layout set by then.
            applyPageLayout(doc, page, writer);
            writer.newPage();
        }
        doc.paintPage(painter, page, writer.logicalDpiX(), writer.logicalDpiY());
    }
    painter.end();
}

QImage ReportEngine::renderPage(const ReportDocument &doc, int page, double dpi)
{
    const QSizeF size = doc.pageSizeMm(page);
    if (size.isEmpty() || dpi <= 0)
        return {};
    QImage image(qMax(1, qRound(size.width() / 25.4 * dpi)),
                 qMax(1, qRound(size.height() / 25.4 * dpi)), QImage::Format_RGB32);
    // Makes the image report the dpi passed to paintPage, so point sizes are not rescaled. A4 at
    // 96 dpi gives 794 x 1123 pixels.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    doc.paintPage(painter, page, dpi, dpi);
    painter.end();
    return image;
}

QString ReportEngine::checkText(const QString &text, bool bracketed)
{
    // Only parses, without a ReportInput, so an unknown field name is not noticed here.
    ReportTextTemplate t;
    QString error;
    const bool ok = bracketed ? t.parse(text, &error) : t.parseExpressionAttribute(text, &error);
    return ok ? QString() : error;
}
