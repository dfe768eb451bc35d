/*
 * Lays out a report: compile() parses and checks the expressions of the template, then run()
 * places the bands on pages, top to bottom, and returns the finished document. instantiate()
 * evaluates a band into items measured from the band's own top and settles its height; emit() then
 * shifts them to their place on the last page. All of this shares m_ctx, which holds the current
 * row, the page number and the rows on the page, and m_y, the height where the next band goes.
 * compile() has to come first, as it fills the bands and names that evaluation uses.
 */
#include "ReportLayouter.h"

#include "AppError.h"
#include "ReportBarcode.h"
#include "ReportFonts.h"
#include "ReportNumberFormat.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// Names an object in messages. Without a name it is found by its band and its place there, counted
// from one: index 2 reads 第 3 个对象.
QString describe(const ReportObject &o, const ReportBand &b, int index)
{
    if (!o.name.isEmpty())
        return QStringLiteral("对象“%1”").arg(o.name);
    return QStringLiteral("区域 %1 的第 %2 个对象（%3）")
        .arg(ReportTemplate::bandKindName(b.kind))
        .arg(index + 1)
        .arg(ReportTemplate::objectKindName(o.kind));
}

} // namespace

// Gathers the errors of the whole template and throws them as one AppError at the end, so that a
// template can be corrected in one go. Warnings, such as a missing picture, do not stop the
// report.
void ReportLayouter::compile()
{
    m_ctx.input = &m_input;
    // The time is taken once, so that Date and Now read the same on all pages and in a repeated
    // run().
    m_ctx.now = QDateTime::currentDateTime();
    m_ctx.variables.insert(QStringLiteral("RECORDCOUNT"), int(m_input.detail.rows.size()));
    // RecordCount and SumRow get their defaults before the program's variables are added; a
    // variable of the same name, in whatever case, then replaces the default.
    m_ctx.variables.insert(QStringLiteral("SUMROW"), 10);
    for (const ReportVariable &v : m_input.variables)
        m_ctx.variables.insert(v.name.toUpper(), v.value);
    for (auto it = m_input.functions.constBegin(); it != m_input.functions.constEnd(); ++it)
        m_ctx.functions.insert(it.key().toUpper(), it.value());

    QStringList errors;
    const auto checkTemplate = [&](const ReportTextTemplate &t, const QString &label) {
        for (const ReportTextTemplate::Part &part : t.parts()) {
            if (!part.expression)
                continue;
            QStringList warnings;
            for (const QString &e : ReportExpression::check(*part.expression, m_ctx, &warnings))
                errors << QStringLiteral("%1：%2").arg(label, e);
            for (const QString &w : warnings)
                warn(QStringLiteral("%1：%2").arg(label, w));
            if (ReportExpression::usesTotalPages(*part.expression))
                m_usesTotalPages = true;
        }
    };
    // An attribute is a bare expression, while other texts may mix literals with expressions.
    // Names and argument counts are checked only after the text has parsed.
    const auto parseInto = [&](ReportTextTemplate &t, const QString &text, bool attribute,
                               const QString &label) {
        QString error;
        const bool ok =
            attribute ? t.parseExpressionAttribute(text, &error) : t.parse(text, &error);
        if (!ok)
            errors << QStringLiteral("%1：%2").arg(label, error);
        else
            checkTemplate(t, label);
    };

    for (const ReportBand &b : m_tpl.bands) {
        if (b.kind == ReportBandKind::Detail && !b.source.isEmpty() &&
            b.source != QStringLiteral("从表"))
            errors << QStringLiteral("明细区域的数据来源“%1”不存在（只有从表）").arg(b.source);
        CompiledBand cb;
        // Bands and objects are held by pointer into m_tpl, so the template's lists must not be
        // changed while the compiled bands are in use.
        cb.band = &b;
        for (int i = 0; i < b.objects.size(); ++i) {
            const ReportObject &o = b.objects.at(i);
            CompiledObject co;
            co.object = &o;
            co.label = describe(o, b, i);
            parseInto(co.visible, o.visible, true, co.label);
            if (o.kind == ReportObjectKind::Text)
                parseInto(co.text, o.text, false, co.label);
            if (o.kind == ReportObjectKind::Barcode) {
                parseInto(co.data, o.data, false, co.label);
                if (!ReportBarcode::isKnownType(o.barcodeType))
                    errors << QStringLiteral("%1：未知的条码类型“%2”").arg(co.label, o.barcodeType);
            }
            if (o.kind == ReportObjectKind::Image) {
                parseInto(co.data, o.imageExpression, true, co.label);
                if (!o.resource.isEmpty()) {
                    const ReportResource *r = m_tpl.resource(o.resource);
                    if (!r)
                        warn(QStringLiteral("%1：没有图片资源“%2”").arg(co.label, o.resource));
                    else
                        co.image = QImage::fromData(r->data);
                }
            }
            // Covers the text and data of the object but not its visible condition. On blank rows
            // it suppresses barcodes and pictures as a whole; texts are decided part by part in
            // objectText().
            for (const ReportTextTemplate *t : {&co.text, &co.data}) {
                for (const ReportTextTemplate::Part &part : t->parts()) {
                    if (part.expression && ReportExpression::usesDetailFields(*part.expression))
                        co.usesDetail = true;
                }
            }
            cb.objects.append(co);
        }
        if (b.kind == ReportBandKind::Detail && !b.rowsPerPage.isEmpty()) {
            // The parsed result is thrown away: this reports a bad row count before any page is
            // laid out. run() parses the expression again and ignores syntax errors, relying on
            // this check.
            ReportTextTemplate t;
            parseInto(t, b.rowsPerPage, true, QStringLiteral("明细区域的每页行数"));
        }
        if (b.kind == ReportBandKind::Detail && !b.fillRows.isEmpty()) {
            ReportTextTemplate t;
            parseInto(t, b.fillRows, true, QStringLiteral("明细区域的补空行到"));
        }
        m_bands.append(cb);
    }
    if (!errors.isEmpty())
        throw AppError(QStringLiteral("报表格式有错误：\n"), errors.join(QLatin1Char('\n')));
}

// An empty template and a failed evaluation both give the fallback, the latter with a warning, so
// one bad value does not end the report. For a visible condition the fallback is true: an object
// whose condition fails is still printed.
QVariant ReportLayouter::evaluate(const CompiledObject &o, const ReportTextTemplate &t,
                                  const ReportEvalContext &ctx, const QVariant &fallback)
{
    if (t.isEmpty())
        return fallback;
    try {
        return t.value(ctx);
    } catch (const ReportEvalError &e) {
        warn(QStringLiteral("%1：%2").arg(o.label, e.message()));
        return fallback;
    } catch (const AppError &e) {
        warn(QStringLiteral("%1：%2").arg(o.label, e.fullText()));
        return fallback;
    }
}

// The order of the tests matters. A null value prints the null text even with hideZero set, and a
// hidden zero is dropped before its pattern could turn it into "0.00".
QString ReportLayouter::formatValue(const ReportObject &o, const QVariant &value) const
{
    if (value.isNull() || !value.isValid())
        return o.nullText;
    const bool isDate = value.metaType() == QMetaType::fromType<QDate>() ||
                        value.metaType() == QMetaType::fromType<QDateTime>();
    std::optional<Decimal> number;
    // Dates are kept out of the number conversion, and the conversion is skipped when neither
    // hideZero nor a pattern needs it.
    if (!isDate && (o.hideZero || !o.format.isEmpty()))
        number = ReportExpression::toDecimal(value);
    if (o.hideZero && number && number->isZero())
        return QString();
    if (!o.format.isEmpty()) {
        if (isDate)
            return value.metaType() == QMetaType::fromType<QDate>()
                       ? value.toDate().toString(o.format)
                       : value.toDateTime().toString(o.format);
        if (number && ReportNumberFormat::isNumberPattern(o.format))
            return ReportNumberFormat::format(*number, o.format);
        // A date kept as text ("2026-05-01") with a date pattern.
        const QDate date = QDate::fromString(ReportExpression::toText(value).left(10), Qt::ISODate);
        // Taking ten characters drops a time that follows the date: "2026-05-01 08:30" with the
        // pattern yyyy/MM/dd prints 2026/05/01. Text that is no ISO date falls through and is
        // printed as it is.
        if (date.isValid() && !ReportNumberFormat::isNumberPattern(o.format))
            return date.toString(o.format);
    }
    return ReportExpression::toText(value);
}

// A part that fails is left out with a warning, while the literals and the other parts around it
// remain. Literals are also kept on blank rows.
QString ReportLayouter::objectText(const CompiledObject &co, const ReportEvalContext &ctx,
                                   bool blank)
{
    QString text;
    for (const ReportTextTemplate::Part &part : co.text.parts()) {
        if (!part.expression) {
            text += part.literal;
            continue;
        }
        // A blank filler row keeps its numbering but shows none of the 从表 values.
        if (blank && ReportExpression::usesDetailFields(*part.expression))
            continue;
        try {
            text += formatValue(*co.object, ReportExpression::evaluate(*part.expression, ctx));
        } catch (const ReportEvalError &e) {
            warn(QStringLiteral("%1：%2").arg(co.label, e.message()));
        } catch (const AppError &e) {
            warn(QStringLiteral("%1：%2").arg(co.label, e.fullText()));
        }
    }
    return text;
}

// Places nothing on the page, so a band can be instantiated to learn its height and then be
// discarded or emitted. The height is at least that of the template and grows with texts set to
// Grow.
ReportLayouter::BandInstance ReportLayouter::instantiate(const CompiledBand &cb,
                                                         const ReportEvalContext &ctx, bool blank)
{
    BandInstance inst;
    inst.height = cb.band->height;
    // Runs parallel to inst.items and not to the band's objects, since invisible objects add to
    // neither.
    QVector<bool> stretch;
    for (const CompiledObject &co : cb.objects) {
        const ReportObject &o = *co.object;
        if (!co.visible.isEmpty() &&
            !ReportExpression::toBool(evaluate(co, co.visible, ctx, QVariant(true))))
            continue;
        ReportPageItem item;
        item.kind = o.kind;
        item.objectName = o.name;
        item.rect = QRectF(o.x, o.y, o.w, o.h);
        item.printable = o.printable;
        item.border = o.border;
        item.fill = o.fill;
        item.rotation = o.rotation;
        switch (o.kind) {
        case ReportObjectKind::Text: {
            item.text = objectText(co, ctx, blank);
            item.color = o.color;
            item.align = o.align;
            item.padding = o.padding;
            // Text turned by 90 or 270 degrees runs along the height of the box. A box 8 mm wide
            // and 30 mm high with 1 mm padding gives lines of 28 mm and 6 mm of room to stack
            // them.
            const bool sideways = o.rotation == 90 || o.rotation == 270;
            const double boxW = (sideways ? o.h : o.w) - 2 * o.padding;
            const double boxH = (sideways ? o.w : o.h) - 2 * o.padding;
            double size = o.font.pointSize;
            QFont font = ReportFonts::makeFont(o.font, size);
            ReportFonts::BrokenText broken =
                ReportFonts::breakText(item.text, font, boxW, o.wrap, o.lineSpacing);
            // The 0.01 mm of slack absorbs rounding, so a text that exactly fills its box is not
            // shrunk or cut. Width is tested only without wrapping, as wrapped lines were already
            // broken to it.
            const auto tooBig = [&](const ReportFonts::BrokenText &b) {
                return b.lines.size() * b.lineHeight > boxH + 0.01 ||
                       (!o.wrap && b.widest > boxW + 0.01);
            };
            if (o.overflow == ReportOverflow::Shrink) {
                // Steps down by half a point and breaks the text anew each time, because a smaller
                // font may need fewer lines. It stops at 4 points even if the text is still too
                // big: 4.3 goes to 4.0 and ends there.
                while (tooBig(broken) && size > 4.0) {
                    size = qMax(4.0, size - 0.5);
                    font = ReportFonts::makeFont(o.font, size);
                    broken = ReportFonts::breakText(item.text, font, boxW, o.wrap, o.lineSpacing);
                }
            } else if (o.overflow == ReportOverflow::Ellipsis && tooBig(broken)) {
                // Whole lines that fit, at least one: 9 mm of room with 4 mm lines gives 2.
                const int fit = qMax(1, int(std::floor((boxH + 0.01) / broken.lineHeight)));
                if (broken.lines.size() > fit) {
                    const QString rest = broken.lines.mid(fit - 1).join(QString());
                    broken.lines = broken.lines.mid(0, fit - 1);
                    broken.lines << rest + QStringLiteral("…");
                }
                for (QString &line : broken.lines)
                    line = ReportFonts::elide(line, font, boxW);
            } else if (o.overflow == ReportOverflow::Grow && !sideways) {
                // Five lines of 4 mm with 1 mm padding need 22 mm. An object at 1 mm from the
                // band's top then makes the band at least 23 mm high.
                const double needed = broken.lines.size() * broken.lineHeight + 2 * o.padding;
                if (needed > o.h) {
                    item.rect.setHeight(needed);
                    inst.height = qMax(inst.height, o.y + needed);
                }
            }
            // Lines, font and measures are taken after the overflow handling, so they belong
            // together whichever size was settled on.
            item.lines = broken.lines;
            item.font = font;
            item.lineHeight = broken.lineHeight;
            item.ascent = broken.ascent;
            break;
        }
        case ReportObjectKind::Barcode: {
            item.font = ReportFonts::makeFont(o.font, o.font.pointSize);
            const QString data = ReportExpression::toText(
                blank && co.usesDetail ? QVariant() : evaluate(co, co.data, ctx, {}));
            item.text = data;
            if (!data.isEmpty()) {
                QString error;
                item.barcode = ReportBarcode::encode(o.barcodeType, data, o.showText, &error);
                if (!error.isEmpty())
                    warn(QStringLiteral("%1：%2").arg(co.label, error));
            }
            break;
        }
        case ReportObjectKind::Image: {
            QImage image = co.image;
            // The picture from the template's resource stays unless the expression yields bytes or
            // a QImage. On a blank row an expression that reads 从表 fields is not evaluated.
            if (!co.data.isEmpty() && !(blank && co.usesDetail)) {
                const QVariant v = evaluate(co, co.data, ctx, {});
                if (v.typeId() == QMetaType::QByteArray)
                    image = QImage::fromData(v.toByteArray());
                else if (v.typeId() == QMetaType::QImage)
                    image = v.value<QImage>();
            }
            // Large pictures are brought down to 300 dpi of their printed size.
            const QSize maxPx(qMax(1, int(o.w / 25.4 * 300)), qMax(1, int(o.h / 25.4 * 300)));
            // Half as much again is tolerated before scaling, which spares a resampling that would
            // save little. A picture printed 50.8 mm wide has a target of about 600 pixels and is
            // left alone up to about 900, if its height allows.
            if (image.width() > maxPx.width() * 1.5 || image.height() > maxPx.height() * 1.5)
                image = image.scaled(maxPx, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            item.image = image;
            item.keepAspect = o.keepAspect;
            break;
        }
        case ReportObjectKind::Line:
        case ReportObjectKind::Rect:
            break;
        }
        inst.items.append(item);
        stretch.append(o.stretchToBand);
    }
    // Objects that stretch follow a band that grew, so that the table's borders line up.
    if (inst.height > cb.band->height) {
        // In a band grown from 8 to 12 mm, a stretching box at 1 mm from the top becomes 11 mm
        // high, or stays taller if it already was. For a line the lower end is moved to the band's
        // bottom. This has to wait until all objects are done, as a later one may still raise the
        // height.
        for (int i = 0; i < inst.items.size(); ++i) {
            ReportPageItem &item = inst.items[i];
            if (stretch.at(i) && item.kind != ReportObjectKind::Line)
                item.rect.setHeight(qMax(item.rect.height(), inst.height - item.rect.top()));
            else if (stretch.at(i))
                item.rect.setBottom(inst.height);
        }
    }
    return inst;
}

// Works on copies, so the instance keeps its band-relative positions. A page must have been
// started, and the caller moves m_y on itself, because the background and the page footer are
// placed without using up body space.
void ReportLayouter::emit(const BandInstance &inst, double y)
{
    ReportPreparedPage &page = m_doc->pages.last();
    for (ReportPageItem item : inst.items) {
        item.rect.translate(0, y);
        page.items.append(std::move(item));
    }
}

// A page is known to be the last either from isLast, which finishPage() passes on, or from the
// page count. Headers are laid out before the end is known and depend on the count: with
// totalPages 0, no header is recognised as being on the last page.
bool ReportLayouter::printsOn(ReportPrintOn printOn, int page, int totalPages, bool isLast)
{
    switch (printOn) {
    case ReportPrintOn::AllPages:
        return true;
    case ReportPrintOn::FirstPage:
        return page == 1;
    case ReportPrintOn::LastPage:
        return isLast || (totalPages > 0 && page == totalPages);
    case ReportPrintOn::NotLastPage:
        return !isLast && !(totalPages > 0 && page == totalPages);
    }
    return true;
}

// Opens a page and places the bands at its top, leaving m_y where the body begins. The title goes
// on the first page, below the page header.
void ReportLayouter::startPage(bool withColumnHeader)
{
    ReportPreparedPage page;
    page.width = m_tpl.page.width;
    page.height = m_tpl.page.height;
    // The page is appended before any band is evaluated, since emit() writes to the last page and
    // the page number is the count of pages so far.
    m_doc->pages.append(page);
    m_ctx.page = int(m_doc->pages.size());
    m_y = m_tpl.page.marginTop;

    // A page can be opened in the middle of the detail loop, with a row current in m_ctx. The
    // bands at the top work on a copy without a row, and the loop's row is left as it was.
    ReportEvalContext ctx = m_ctx;
    ctx.detailRow = -1;
    ctx.rowNumber = 0;
    if (const CompiledBand *b = band(ReportBandKind::Background))
        emit(instantiate(*b, ctx, false), 0);
    if (const CompiledBand *b = band(ReportBandKind::PageHeader)) {
        if (printsOn(b->band->printOn, m_ctx.page, m_totalPages, false)) {
            const BandInstance inst = instantiate(*b, ctx, false);
            emit(inst, m_y);
            m_y += inst.height;
        }
    }
    if (m_ctx.page == 1) {
        if (const CompiledBand *b = band(ReportBandKind::Title)) {
            const BandInstance inst = instantiate(*b, ctx, false);
            emit(inst, m_y);
            m_y += inst.height;
        }
    }
    if (withColumnHeader) {
        if (const CompiledBand *b = band(ReportBandKind::ColumnHeader)) {
            const BandInstance inst = instantiate(*b, ctx, false);
            emit(inst, m_y);
            m_y += inst.height;
        }
    }
}

// Has to run before startPage() moves the page number on and before pageFirstRow changes, so that
// the footer's page totals cover the rows just placed.
void ReportLayouter::finishPage(bool last)
{
    const CompiledBand *b = band(ReportBandKind::PageFooter);
    if (!b || !printsOn(b->band->printOn, m_ctx.page, m_totalPages, last))
        return;
    ReportEvalContext ctx = m_ctx;
    ctx.detailRow = -1;
    ctx.rowNumber = 0;
    const BandInstance inst = instantiate(*b, ctx, false);
    // Positioned by the template's height, the same height that run() keeps free above the bottom
    // margin.
    emit(inst, m_tpl.page.height - m_tpl.page.marginBottom - b->band->height);
}

// Starts a new document and resets the page state, while the compiled bands are reused. totalPages
// is 0 when the count is not known yet.
std::shared_ptr<ReportDocumentData> ReportLayouter::run(int totalPages)
{
    m_doc = std::make_shared<ReportDocumentData>();
    m_totalPages = totalPages;
    m_ctx.totalPages = totalPages;
    m_ctx.page = 1;
    m_ctx.pageFirstRow = 0;
    m_ctx.pageEndRow = 0;

    // A page 140 mm high with a 5 mm bottom margin and a 10 mm footer ends its body at 125 mm. The
    // footer's room is kept even on pages where its printOn setting leaves it out.
    const double pageBottom = m_tpl.page.height - m_tpl.page.marginBottom;
    const CompiledBand *footer = band(ReportBandKind::PageFooter);
    // The footer's height is kept free on every page before any detail row is placed.
    const double bodyBottom = pageBottom - (footer ? footer->band->height : 0);
    const CompiledBand *detail = band(ReportBandKind::Detail);
    const CompiledBand *summary = band(ReportBandKind::Summary);

    startPage(true);
    if (detail) {
        // Evaluates a row count once, after the first page has been opened. A missing expression,
        // a failure or a value that is no number gives 0, which switches the setting off; other
        // values are held between 0 and 10000.
        const auto count = [&](const QString &expression, const QString &what) {
            if (expression.isEmpty())
                return 0;
            ReportTextTemplate t;
            t.parseExpressionAttribute(expression, nullptr);
            int n = 0;
            try {
                const auto d = ReportExpression::toDecimal(t.value(m_ctx));
                // The raw value counts in units of 1/Scale. Rounding comes first so that the
                // integer division loses nothing: 9.6 becomes 10, not 9.
                n = d ? int(d->rounded(0).raw() / Decimal::Scale) : 0;
            } catch (const ReportEvalError &e) {
                warn(QStringLiteral("%1：%2").arg(what, e.message()));
            } catch (const AppError &e) {
                // Rounding a count at the edge of the number range.
                warn(QStringLiteral("%1：%2").arg(what, e.fullText()));
            }
            return qBound(0, n, 10000);
        };
        const int rowsPerPage =
            count(detail->band->rowsPerPage, QStringLiteral("明细区域的每页行数"));
        // A fixed number of rows per page takes precedence; the padding count is not even
        // evaluated then.
        const int fillRows =
            rowsPerPage > 0 ? 0
                            : count(detail->band->fillRows, QStringLiteral("明细区域的补空行到"));
        const int rows = int(m_input.detail.rows.size());
        int onPage = 0;
        for (int row = 0; row < rows; ++row) {
            m_ctx.detailRow = row;
            m_ctx.rowNumber = row + 1;
            // Evaluated before the break is decided, because a growing text may make the row
            // taller than its template.
            BandInstance inst = instantiate(*detail, m_ctx, false);
            const bool full = rowsPerPage > 0 && onPage >= rowsPerPage;
            // A page takes at least one row: without the test for onPage, a row taller than the
            // body would open new pages forever. With 5 rows per page, the row with index 5 finds
            // onPage at 5 and starts the second page.
            if (onPage > 0 && (full || m_y + inst.height > bodyBottom + 0.001)) {
                finishPage(false);
                m_ctx.pageFirstRow = row;
                startPage(true);
                onPage = 0;
                // The row is evaluated again, since the page number and the page's row range have
                // changed.
                inst = instantiate(*detail, m_ctx, false);
            }
            emit(inst, m_y);
            m_y += inst.height;
            ++onPage;
            // Moved on once the row is placed, so the footer sees exactly the rows on its page: a
            // second page with rows 5 to 9 has the range [5, 10).
            m_ctx.pageEndRow = row + 1;
        }

        // Blank filler rows after the last real row.
        const ReportFillMode fill = detail->band->fill;
        // A summary that follows the rows needs its template height below the blanks; one printed
        // at the bottom reserves nothing here.
        const double summaryReserve =
            summary && !summary->band->printOnBottom ? summary->band->height : 0;
        // Copied after the last row, so blank rows carry the number and the row range of the last
        // page.
        ReportEvalContext blankCtx = m_ctx;
        blankCtx.detailRow = -1;
        // Counts real and blank rows together and goes up even when blanks are unnumbered, because
        // padding stops by it. With 3 rows and a target of 10, seven blanks follow, numbered 4 to
        // 10 or, without numbering, 0.
        int number = rows;
        const auto nextNumber = [&] {
            ++number;
            return detail->band->fillNumbering == ReportFillNumbering::Continue ? number : 0;
        };
        if (fill == ReportFillMode::LastPage || fill == ReportFillMode::EveryPage) {
            // With 5 rows per page and 7 rows, the last page holds 2 and gets 3 blanks, fewer if
            // the body runs out of height.
            while (rowsPerPage > 0 && onPage < rowsPerPage) {
                blankCtx.rowNumber = nextNumber();
                const BandInstance inst = instantiate(*detail, blankCtx, true);
                if (m_y + inst.height > bodyBottom + 0.001)
                    break;
                emit(inst, m_y);
                m_y += inst.height;
                ++onPage;
            }
            // Padding a whole note up to a number of rows keeps the summary on the page: a
            // short note must not spill its total onto a second sheet for the sake of blanks.
            while (fillRows > 0 && number < fillRows) {
                blankCtx.rowNumber = nextNumber();
                const BandInstance inst = instantiate(*detail, blankCtx, true);
                if (m_y + inst.height > bodyBottom - summaryReserve + 0.001)
                    break;
                emit(inst, m_y);
                m_y += inst.height;
            }
        } else if (fill == ReportFillMode::ToPageEnd && detail->band->height > 0.5) {
            // The limit on blanks and the minimum band height of 0.5 mm keep a very flat band from
            // producing a flood of rows.
            for (int guard = 0; guard < 1000; ++guard) {
                if (rowsPerPage > 0 && onPage >= rowsPerPage)
                    break;
                blankCtx.rowNumber = nextNumber();
                const BandInstance inst = instantiate(*detail, blankCtx, true);
                if (m_y + inst.height > bodyBottom - summaryReserve + 0.001)
                    break;
                emit(inst, m_y);
                m_y += inst.height;
                ++onPage;
            }
        }
    }

    m_ctx.detailRow = -1;
    m_ctx.rowNumber = 0;
    if (summary) {
        // Evaluated first for its height, which decides where it goes. With the body ending at 125
        // mm, a 20 mm summary printed at the bottom starts at 105 mm; if the rows reach 110 mm, it
        // moves to a new page.
        const BandInstance inst = instantiate(*summary, m_ctx, false);
        double y = summary->band->printOnBottom ? bodyBottom - inst.height : m_y;
        if ((summary->band->printOnBottom && m_y > y + 0.001) ||
            (!summary->band->printOnBottom && m_y + inst.height > bodyBottom + 0.001)) {
            finishPage(false);
            // The new page holds no detail rows, so its row range is made empty. This follows
            // finishPage(), whose footer still needs the old range, and the page is opened without
            // a column header.
            m_ctx.pageFirstRow = m_ctx.pageEndRow;
            startPage(false);
            y = summary->band->printOnBottom ? bodyBottom - inst.height : m_y;
        }
        // Evaluated again because a page break changes the page number and the page totals.
        emit(instantiate(*summary, m_ctx, false), y);
        m_y = y + inst.height;
    }
    // Tells the footer that this is the last page, so a last-page footer prints even while the
    // page count is unknown.
    finishPage(true);

    // Taken after the last footer, since evaluating the bands can still add warnings.
    m_doc->warnings = m_warnings;
    m_doc->title = m_tpl.name.trimmed();
    m_doc->printerName = m_tpl.page.printerName;
    m_doc->copies = m_tpl.page.copies;
    m_doc->continuous = m_tpl.page.continuous;
    if (!m_tpl.page.backgroundResource.isEmpty()) {
        if (const ReportResource *r = m_tpl.resource(m_tpl.page.backgroundResource))
            m_doc->background = QImage::fromData(r->data);
    }
    return m_doc;
}
