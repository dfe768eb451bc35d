/*
 * Declares the layout pass, which takes a template and its input and hands the finished pages out
 * as a shared ReportDocumentData. Compiled bands and objects pair non-owning pointers to template
 * structures with their parsed texts. The evaluation context, vertical position, document and
 * warnings are members, so the methods share them and one layouter serves one layout at a time.
 */
#pragma once

#include "ReportDocumentData.h"
#include "ReportExpression.h"
#include "ReportTemplate.h"
#include "ReportTextTemplate.h"

#include <QImage>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <memory>

// The layout pass: compiles a template's texts and expressions once, then fills pages with band
// instances for the input's rows. What it lays out is painted by ReportDocument.
class ReportLayouter
{
public:
    // Both arguments are kept by reference, so they must outlive the layouter; a temporary passed
    // here would dangle before run() is called.
    ReportLayouter(const ReportTemplate &tpl, const ReportInput &input) : m_tpl(tpl), m_input(input)
    {}

    void compile();
    std::shared_ptr<ReportDocumentData> run(int totalPages);
    // The flag starts false, so a fresh layouter answers no whatever its template contains.
    bool needsPageCount() const { return m_usesTotalPages; }

private:
    struct CompiledObject
    {
        const ReportObject *object = nullptr;
        QString label; // names the object in messages
        ReportTextTemplate text;
        ReportTextTemplate visible;
        ReportTextTemplate data; // barcode data or image expression
        bool usesDetail = false;
        QImage image;
    };

    struct CompiledBand
    {
        // Not owned, and band() dereferences it unchecked, so it must be set in every entry of
        // m_bands.
        const ReportBand *band = nullptr;
        QVector<CompiledObject> objects;
    };

    struct BandInstance
    {
        double height = 0;
        QVector<ReportPageItem> items; // y relative to the band's top
    };

    void warn(const QString &message)
    {
        // The set makes the duplicate test cheap while the list keeps first-seen order; a message
        // raised for 50 rows is listed once.
        if (!m_warningSet.contains(message)) {
            m_warningSet.insert(message);
            m_warnings << message;
        }
    }
    // Gives the first band of the kind, or nullptr. The pointer reaches into m_bands and goes
    // stale when that vector changes.
    const CompiledBand *band(ReportBandKind kind) const
    {
        for (const CompiledBand &b : m_bands) {
            if (b.band->kind == kind)
                return &b;
        }
        return nullptr;
    }
    QVariant evaluate(const CompiledObject &o, const ReportTextTemplate &t,
                      const ReportEvalContext &ctx, const QVariant &fallback);
    QString objectText(const CompiledObject &o, const ReportEvalContext &ctx, bool blank);
    QString formatValue(const ReportObject &o, const QVariant &value) const;
    BandInstance instantiate(const CompiledBand &b, const ReportEvalContext &ctx, bool blank);
    void emit(const BandInstance &inst, double y);
    void startPage(bool withColumnHeader);
    void finishPage(bool last);
    static bool printsOn(ReportPrintOn printOn, int page, int totalPages, bool isLastKnown);

    const ReportTemplate &m_tpl;
    const ReportInput &m_input;
    QVector<CompiledBand> m_bands;
    QStringList m_warnings;
    QSet<QString> m_warningSet;
    ReportEvalContext m_ctx;
    bool m_usesTotalPages = false;
    std::shared_ptr<ReportDocumentData> m_doc;
    double m_y = 0;
    int m_totalPages = 0;
};
