/*
 * Holds the template, the selection and the current band, and turns changes into undo commands.
 * edit() and commitLive() build a state before and a state after and push both as one command;
 * pushing runs the command's redo at once, and commands put states back through restore().
 * showLive() bypasses the history, so a drag has to end in commitLive() or cancelLive() with the
 * template saved at its start. Selections are checked against the template before they are stored,
 * because references are plain indices that go stale when objects disappear.
 */
#include "DesignerDocument.h"

#include "DesignerEditCommand.h"

#include <QSet>
#include <QUndoStack>
#include <algorithm>

namespace {

// This key is stored with the object, so renaming it would leave the locks in saved templates
// unrecognised.
const QString lockedAttribute = QStringLiteral("designerLocked");

} // namespace

DesignerDocument::DesignerDocument(QObject *parent)
    : QObject(parent), m_undoStack(new QUndoStack(this))
{}

void DesignerDocument::reset(const ReportTemplate &tpl)
{
    // The old commands hold states of the previous template and must not be undone into the new
    // one.
    m_undoStack->clear();
    m_tpl = tpl;
    m_selection.clear();
    m_currentBand = m_tpl.bands.isEmpty() ? -1 : 0;
    // Prefers the detail band over the first one. The subtraction gives an index because band()
    // points into m_tpl.bands: a detail band in third place yields 2.
    if (const ReportBand *detail = m_tpl.band(ReportBandKind::Detail))
        m_currentBand = int(detail - m_tpl.bands.constData());
    m_undoStack->setClean();
    // Signals come last, so listeners find template, selection and current band already matching.
    Q_EMIT templateChanged();
    Q_EMIT selectionChanged();
}

bool DesignerDocument::isModified() const
{
    // Undoing back to the saved point makes the document unmodified again. States shown by
    // showLive() don't count until they are committed.
    return !m_undoStack->isClean();
}

void DesignerDocument::markSaved()
{
    m_undoStack->setClean();
}

bool DesignerDocument::edit(const QString &text, const Change &change, int mergeId)
{
    // The change works on copies, so the current template stays intact as the state before.
    ReportTemplate after = m_tpl;
    DesignerSelection selectionAfter = m_selection;
    change(after, selectionAfter);
    // The change may have removed objects, so its selection is checked against the new template,
    // not the current one.
    selectionAfter = validSelection(after, selectionAfter);
    // Templates are compared by their XML, so a difference that is not written there counts as no
    // change. The new selection is still applied, but without an undo step.
    if (after.toXml() == m_tpl.toXml()) {
        setSelection(selectionAfter);
        return false;
    }
    // m_tpl is not assigned here: push() calls redo() immediately, and the new state arrives that
    // way.
    m_undoStack->push(new DesignerEditCommand(*this, text, m_tpl, m_selection, std::move(after),
                                              std::move(selectionAfter), mergeId));
    return true;
}

// The selection is left alone, so the template passed in should keep its bands and objects at the
// same indices.
void DesignerDocument::showLive(const ReportTemplate &tpl)
{
    m_tpl = tpl;
    Q_EMIT templateChanged();
}

bool DesignerDocument::commitLive(const ReportTemplate &before, const QString &text)
{
    // A drag that ends where it began leaves no undo step.
    if (before.toXml() == m_tpl.toXml())
        return false;
    ReportTemplate after = m_tpl;
    // The starting state goes back first, so the command is applied on top of the state it records
    // as before.
    m_tpl = before;
    m_undoStack->push(new DesignerEditCommand(*this, text, before, m_selection, std::move(after),
                                              m_selection, NoMerge));
    return true;
}

void DesignerDocument::cancelLive(const ReportTemplate &before)
{
    showLive(before);
}

void DesignerDocument::setSelection(const DesignerSelection &selection)
{
    DesignerSelection valid = validSelection(m_tpl, selection);
    // An unchanged selection emits nothing, which keeps views that set the selection in response
    // to the signal from looping.
    if (valid == m_selection)
        return;
    m_selection = valid;
    // Clearing the selection keeps the current band.
    if (!m_selection.isEmpty())
        m_currentBand = m_selection.first().band;
    Q_EMIT selectionChanged();
}

void DesignerDocument::setCurrentBand(int band)
{
    // -1 is accepted and means no current band. A change is announced through selectionChanged,
    // although the selected objects stay the same.
    if (band < -1 || band >= m_tpl.bands.size() || band == m_currentBand)
        return;
    m_currentBand = band;
    Q_EMIT selectionChanged();
}

// Returns null for a stale reference. The pointer leads into the current template, so it must not
// be kept across a change.
const ReportObject *DesignerDocument::object(DesignerObjectRef ref) const
{
    if (ref.band < 0 || ref.band >= m_tpl.bands.size())
        return nullptr;
    const ReportBand &band = m_tpl.bands.at(ref.band);
    if (ref.object < 0 || ref.object >= band.objects.size())
        return nullptr;
    return &band.objects.at(ref.object);
}

DesignerObjectRef DesignerDocument::addObject(int band, ReportObjectKind kind, const QRectF &rectMm,
                                              const QString &text)
{
    if (band < 0 || band >= m_tpl.bands.size())
        return {};
    DesignerObjectRef added;
    // Capturing by reference works because edit() runs the change before it returns, so `added` is
    // filled in by then.
    edit(QStringLiteral("添加对象"), [&](ReportTemplate &tpl, DesignerSelection &selection) {
        ReportObject object;
        object.kind = kind;
        object.name = uniqueName(tpl, defaultNamePrefix(kind));
        object.x = rectMm.x();
        object.y = rectMm.y();
        object.w = rectMm.width();
        object.h = rectMm.height();
        switch (kind) {
        case ReportObjectKind::Text:
            object.text = text;
            break;
        case ReportObjectKind::Rect:
            object.border.sides = ReportBorder::All;
            break;
        case ReportObjectKind::Barcode:
            // An empty text gives a barcode a default field expression, so it starts with data.
            object.data = text.isEmpty() ? QStringLiteral("[主表.BILLCODE]") : text;
            break;
        default:
            break;
        }
        QVector<ReportObject> &objects = tpl.bands[band].objects;
        objects.append(object);
        // The new object is last in its band: added to three existing ones, it gets index 3.
        added = {band, int(objects.size() - 1)};
        selection = {added};
    });
    return added;
}

// Names are collected across all bands. With 文本1 and 文本3 taken, the result is 文本2.
QString DesignerDocument::uniqueName(const ReportTemplate &tpl, const QString &prefix)
{
    QSet<QString> used;
    for (const ReportBand &band : tpl.bands)
        for (const ReportObject &object : band.objects)
            used.insert(object.name);
    for (int n = 1;; ++n) {
        QString name = prefix + QString::number(n);
        if (!used.contains(name))
            return name;
    }
}

QString DesignerDocument::defaultNamePrefix(ReportObjectKind kind)
{
    switch (kind) {
    case ReportObjectKind::Text:
        return QStringLiteral("文本");
    case ReportObjectKind::Line:
        return QStringLiteral("直线");
    case ReportObjectKind::Rect:
        return QStringLiteral("矩形");
    case ReportObjectKind::Image:
        return QStringLiteral("图片");
    case ReportObjectKind::Barcode:
        return QStringLiteral("条码");
    }
    return QStringLiteral("对象");
}

// The first attribute with the key decides, and just the exact value "true" locks; "1" or "True"
// does not.
bool DesignerDocument::isLocked(const ReportObject &object)
{
    for (const auto &attribute : object.extra.attributes)
        if (attribute.first == lockedAttribute)
            return attribute.second == QLatin1String("true");
    return false;
}

void DesignerDocument::setLocked(ReportObject &object, bool locked)
{
    auto &attributes = object.extra.attributes;
    // Old entries are removed first, so at most one remains. Unlocked is stored as the absence of
    // the attribute, not as "false".
    attributes.erase(std::remove_if(attributes.begin(), attributes.end(),
                                    [](const QPair<QString, QString> &attribute) {
                                        return attribute.first == lockedAttribute;
                                    }),
                     attributes.end());
    if (locked)
        attributes.append({lockedAttribute, QStringLiteral("true")});
}

void DesignerDocument::dropUnusedResources(ReportTemplate &tpl)
{
    QSet<QString> used;
    // The page background is counted too, or its image would be dropped when no object uses it.
    used.insert(tpl.page.backgroundResource);
    for (const ReportBand &band : tpl.bands)
        for (const ReportObject &object : band.objects)
            used.insert(object.resource);
    tpl.resources.erase(std::remove_if(tpl.resources.begin(), tpl.resources.end(),
                                       [&](const ReportResource &resource) {
                                           return !used.contains(resource.name);
                                       }),
                        tpl.resources.end());
}

void DesignerDocument::restore(const ReportTemplate &tpl, const DesignerSelection &selection)
{
    m_tpl = tpl;
    m_selection = validSelection(m_tpl, selection);
    if (!m_selection.isEmpty())
        m_currentBand = m_selection.first().band;
    // The restored template may have fewer bands: with 3 bands, a current band of 5 falls back to
    // 0.
    if (m_currentBand >= m_tpl.bands.size())
        m_currentBand = m_tpl.bands.isEmpty() ? -1 : 0;
    Q_EMIT templateChanged();
    Q_EMIT selectionChanged();
}

// Keeps the order and drops duplicates and references out of range. The order matters because the
// first entry determines the current band.
DesignerSelection DesignerDocument::validSelection(const ReportTemplate &tpl,
                                                   const DesignerSelection &selection) const
{
    DesignerSelection valid;
    for (const DesignerObjectRef &ref : selection) {
        if (ref.band < 0 || ref.band >= tpl.bands.size())
            continue;
        if (ref.object < 0 || ref.object >= tpl.bands.at(ref.band).objects.size())
            continue;
        if (!valid.contains(ref))
            valid.append(ref);
    }
    return valid;
}
