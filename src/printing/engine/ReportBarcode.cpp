/*
 * Turns a type name and a string into a device-independent barcode shape by running zint and
 * copying its vector output. The type name is first mapped to a zint symbology, where 0 means
 * unknown; isKnownType and encode share that mapping, so they accept the same names. The zint
 * symbol lives only inside encode, and the returned shape holds its own copies.
 */
#include "ReportBarcode.h"

#include <zint.h>

#include <cstring>

namespace {

int symbology(const QString &type)
{
    const QString t = type.trimmed().toLower();
    if (t == QLatin1String("code128"))
        return BARCODE_CODE128;
    // The EAN names share one symbology, in which zint picks the variant from the number of
    // digits.
    if (t == QLatin1String("ean13") || t == QLatin1String("ean8") || t == QLatin1String("ean"))
        return BARCODE_EANX;
    if (t == QLatin1String("upca"))
        return BARCODE_UPCA;
    if (t == QLatin1String("code39"))
        return BARCODE_CODE39;
    if (t == QLatin1String("qrcode") || t == QLatin1String("qr"))
        return BARCODE_QRCODE;
    if (t == QLatin1String("datamatrix"))
        return BARCODE_DATAMATRIX;
    if (t == QLatin1String("pdf417"))
        return BARCODE_PDF417;
    if (t == QLatin1String("itf14"))
        return BARCODE_ITF14;
    if (t == QLatin1String("codabar"))
        return BARCODE_CODABAR;
    return 0;
}

} // namespace

bool ReportBarcode::isKnownType(const QString &type)
{
    return symbology(type) != 0;
}

std::shared_ptr<const ReportBarcodeShape>
ReportBarcode::encode(const QString &type, const QString &data, bool showText, QString *error)
{
    const int code = symbology(type);
    if (code == 0) {
        if (error)
            *error = QStringLiteral("未知的条码类型“%1”").arg(type);
        return nullptr;
    }
    const QByteArray bytes = data.toUtf8();
    // Empty data yields no shape and leaves *error untouched, so a null result alone doesn't mean
    // a message was set.
    if (bytes.isEmpty())
        return nullptr;
    zint_symbol *symbol = ZBarcode_Create();
    if (!symbol)
        return nullptr;
    symbol->symbology = code;
    symbol->show_hrt = showText ? 1 : 0;
    // The bytes are UTF-8, so zint must be told to read them as Unicode.
    symbol->input_mode = UNICODE_MODE;
    const int result = ZBarcode_Encode_and_Buffer_Vector(
        symbol, reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()), 0);
    // Results below ZINT_ERROR are warnings and still give a usable symbol. The message must be
    // built before the symbol is deleted, because errtxt belongs to it.
    if (result >= ZINT_ERROR || !symbol->vector) {
        if (error)
            *error = QStringLiteral("条码“%1”无法生成：%2")
                         .arg(data, QString::fromLatin1(symbol->errtxt));
        ZBarcode_Delete(symbol);
        return nullptr;
    }
    auto shape = std::make_shared<ReportBarcodeShape>();
    shape->size = QSizeF(symbol->vector->width, symbol->vector->height);
    // Marks the types that must keep their proportions; drawBarcode then uses one scale for both
    // axes instead of stretching.
    shape->square = code == BARCODE_QRCODE || code == BARCODE_DATAMATRIX;
    for (auto *r = symbol->vector->rectangles; r; r = r->next) {
        if (r->colour == -1 || r->colour == 7)
            shape->bars.append(QRectF(r->x, r->y, r->width, r->height));
    }
    for (auto *h = symbol->vector->hexagons; h; h = h->next)
        shape->hexagons.append({QPointF(h->x, h->y), h->diameter});
    for (auto *c = symbol->vector->circles; c; c = c->next) {
        if (c->colour == 0)
            shape->circles.append({QPointF(c->x, c->y), c->diameter});
    }
    for (auto *s = symbol->vector->strings; s; s = s->next) {
        ReportBarcodeShape::Text text;
        text.position = QPointF(s->x, s->y);
        text.size = s->fsize;
        text.halign = s->halign;
        text.text = QString::fromUtf8(reinterpret_cast<const char *>(s->text), s->length);
        shape->texts.append(text);
    }
    // Frees the vector lists too, so everything needed must be in the shape by now.
    ZBarcode_Delete(symbol);
    return shape;
}
