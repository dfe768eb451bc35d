#pragma once

#include "ReportDocumentData.h"

#include <QString>
#include <memory>

// Barcodes through libzint's vector output.
class ReportBarcode
{
public:
    // The type names of templates: code128, ean13, ean8, upca, code39, qrcode, datamatrix, pdf417,
    // itf14, codabar. Returns nullptr and sets *error (zint's own message) when the data cannot be
    // encoded.
    static std::shared_ptr<const ReportBarcodeShape>
    encode(const QString &type, const QString &data, bool showText, QString *error);
    static bool isKnownType(const QString &type);
};
