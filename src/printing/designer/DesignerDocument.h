#pragma once

#include "DesignerObjectRef.h"
#include "ReportTemplate.h"

#include <QObject>
#include <QRectF>
#include <functional>

class QUndoStack;

// The template being designed, its selection and its undo history. Every change of the template
// goes through edit() (or a live drag closed by commitLive()), so that each one can be undone and
// the canvas, the property panel and the file all see the same model.
class DesignerDocument : public QObject
{
    Q_OBJECT

public:
    // Ids that let consecutive small steps of the same kind merge into one undo step.
    enum MergeId
    {
        NoMerge = -1,
        NudgeMerge = 1,
        NudgeResizeMerge = 2
    };

    explicit DesignerDocument(QObject *parent = nullptr);

    const ReportTemplate &reportTemplate() const { return m_tpl; }
    // Starts over with a template: empty history, no selection, unmodified.
    void reset(const ReportTemplate &tpl);

    QUndoStack *undoStack() const { return m_undoStack; }
    bool isModified() const;
    void markSaved();

    using Change = std::function<void(ReportTemplate &, DesignerSelection &)>;
    // Applies a change as one undo step named `text`. A change that leaves the template as it was
    // records nothing and returns false.
    bool edit(const QString &text, const Change &change, int mergeId = NoMerge);

    // A mouse drag shows its intermediate states without recording them; commitLive() records
    // the whole drag as one step from `before`, cancelLive() puts `before` back.
    void showLive(const ReportTemplate &tpl);
    bool commitLive(const ReportTemplate &before, const QString &text);
    void cancelLive(const ReportTemplate &before);

    const DesignerSelection &selection() const { return m_selection; }
    void setSelection(const DesignerSelection &selection);
    // The band that receives pasted objects and band edits; follows the selection.
    int currentBand() const { return m_currentBand; }
    void setCurrentBand(int band);

    const ReportObject *object(DesignerObjectRef ref) const;

    // Adds an object of a kind with a default look, names it uniquely and selects it: the one
    // path of the toolbox, field drops and tests.
    DesignerObjectRef addObject(int band, ReportObjectKind kind, const QRectF &rectMm,
                                const QString &text = QString());
    // A name not used by any object yet: prefix + the smallest free number.
    static QString uniqueName(const ReportTemplate &tpl, const QString &prefix);
    static QString defaultNamePrefix(ReportObjectKind kind);

    // "locked" lives among the attributes the engine does not read, so a locked object prints as
    // any other and the flag survives every save.
    static bool isLocked(const ReportObject &object);
    static void setLocked(ReportObject &object, bool locked);

    // Removes the images that no object and no page background uses any more.
    static void dropUnusedResources(ReportTemplate &tpl);

    // Used by the undo commands only.
    void restore(const ReportTemplate &tpl, const DesignerSelection &selection);

Q_SIGNALS:
    void templateChanged();
    void selectionChanged();

private:
    DesignerSelection validSelection(const ReportTemplate &tpl,
                                     const DesignerSelection &selection) const;

    ReportTemplate m_tpl;
    DesignerSelection m_selection;
    int m_currentBand = -1;
    QUndoStack *m_undoStack;
};
