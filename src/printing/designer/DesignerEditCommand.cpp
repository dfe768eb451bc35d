/*
 * Performs one undo step by handing the document a complete stored state: undo passes the earlier
 * template and selection, redo the later pair. Consecutive commands that share a merge id can fold
 * into one step.
 */
#include "DesignerEditCommand.h"

#include "DesignerDocument.h"

#include <utility>

DesignerEditCommand::DesignerEditCommand(DesignerDocument &document, const QString &text,
                                         ReportTemplate before, DesignerSelection selectionBefore,
                                         ReportTemplate after, DesignerSelection selectionAfter,
                                         int mergeId)
    : QUndoCommand(text), m_document(document), m_before(std::move(before)),
      m_selectionBefore(std::move(selectionBefore)), m_after(std::move(after)),
      m_selectionAfter(std::move(selectionAfter)), m_mergeId(mergeId)
{}

void DesignerEditCommand::undo()
{
    m_document.restore(m_before, m_selectionBefore);
}

void DesignerEditCommand::redo()
{
    m_document.restore(m_after, m_selectionAfter);
}

bool DesignerEditCommand::mergeWith(const QUndoCommand *other)
{
    // QUndoStack tries a merge only when both ids are equal and not -1, so the cast holds while no
    // other command class uses these ids.
    auto *next = static_cast<const DesignerEditCommand *>(other);
    // Arrow-key steps merge only while they move the same objects.
    if (next->m_selectionBefore != m_selectionAfter)
        return false;
    // Only the later state is taken over; one undo then returns to where the whole run began.
    m_after = next->m_after;
    m_selectionAfter = next->m_selectionAfter;
    return true;
}
