#include "ReportEngine.h"

#include "AppError.h"

ReportDocument ReportEngine::prepare(const ReportTemplate &, const ReportInput &)
{
    throw AppError(QStringLiteral("报表引擎尚未完成。"));
}

void ReportEngine::print(const ReportDocument &, QPrinter &, QPointF) {}

void ReportEngine::applyPageLayout(const ReportDocument &, int, QPagedPaintDevice &) {}

void ReportEngine::exportPdf(const ReportDocument &, const QString &) {}

QImage ReportEngine::renderPage(const ReportDocument &, int, double)
{
    return QImage();
}

QString ReportEngine::checkText(const QString &, bool)
{
    return QString();
}

void ReportEngine::installFontSubstitutions() {}
