#pragma once

#include "DesignerObjectRef.h"
#include "ReportTemplate.h"

#include <QUndoCommand>

class DesignerDocument;

// One undo step: the whole template (and selection) before and after. Templates are small and
// their containers are shared until written, so a copy costs little and every kind of edit undoes
// exactly, with no per-edit inverse to get wrong.
class DesignerEditCommand : public QUndoCommand
{
public:
    DesignerEditCommand(DesignerDocument &document, const QString &text, ReportTemplate before,
                        DesignerSelection selectionBefore, ReportTemplate after,
                        DesignerSelection selectionAfter, int mergeId);

    void undo() override;
    void redo() override;
    int id() const override { return m_mergeId; }
    bool mergeWith(const QUndoCommand *other) override;

private:
    DesignerDocument &m_document;
    ReportTemplate m_before;
    DesignerSelection m_selectionBefore;
    ReportTemplate m_after;
    DesignerSelection m_selectionAfter;
    int m_mergeId;
};
