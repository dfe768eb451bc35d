/*
 * Runs the modal window in which a report layout is edited, saved to its file and previewed
 * against sample data. The layout, selection, current band and undo stack belong to m_document;
 * the commands here change it through edit or addObject, and its signals come back to refresh the
 * title and the enabled actions. Toolbars find actions by object name, so buildActions must run
 * before buildLayout, and the canvas, rulers, tree and panel must exist before both. Selections
 * are band and object indices, so commands that reorder or remove objects, or insert or remove
 * bands, rewrite the selection inside the same edit.
 */
#include "ReportDesignerDialog.h"

#include "AppError.h"
#include "DataFieldTree.h"
#include "DesignCanvas.h"
#include "DesignRuler.h"
#include "DesignerCaptions.h"
#include "DesignerDocument.h"
#include "PageSetupDialog.h"
#include "Prompter.h"
#include "PropertyPanel.h"
#include "ReportEngine.h"
#include "ReportPreviewDialog.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Clipboard format shared by copySelection, paste and updateActions. The payload is the XML of a
// small template, so the same writer and parser serve both the clipboard and the file.
const QString objectsMimeType = QStringLiteral("application/x-qcsale-report-objects");

// Starting height in millimetres for a new band. A background covers the whole sheet, so its
// height follows the page passed in; the other kinds have fixed values.
double defaultBandHeight(ReportBandKind kind, const ReportPage &page)
{
    // There is no default label, so a compiler that checks enum switches can point out a kind
    // added later; until it gets its own case, such a kind takes the 10 mm below.
    switch (kind) {
    case ReportBandKind::Background:
        return page.height;
    case ReportBandKind::PageHeader:
        return 20;
    case ReportBandKind::Title:
        return 15;
    case ReportBandKind::ColumnHeader:
    case ReportBandKind::Detail:
        return 8;
    case ReportBandKind::Summary:
    case ReportBandKind::PageFooter:
        return 10;
    }
    return 10;
}

// Rounds to hundredths of a millimetre, so that computed positions do not leave long fractions in
// the template: 12.3456 becomes 1234.56, then 1235, then 12.35.
double roundMm(double value)
{
    return std::round(value * 100) / 100;
}

} // namespace

// The order matters: the widgets come first, because the action slots and the layout use them, and
// the file is loaded before the document's signals are connected. Loading therefore reaches none
// of the slots below, and the title and action states are set once by hand at the end.
ReportDesignerDialog::ReportDesignerDialog(const QString &path, const ReportInput &sample,
                                           Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_path(path), m_sample(sample), m_prompter(prompter),
      m_document(new DesignerDocument(this))
{
    setObjectName(QStringLiteral("ReportDesignerDialog"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setModal(true);
    resize(1280, 800);
    ReportEngine::installFontSubstitutions();

    m_canvas = new DesignCanvas(*m_document);
    m_hRuler = new DesignRuler(Qt::Horizontal, *m_canvas);
    m_vRuler = new DesignRuler(Qt::Vertical, *m_canvas);
    m_tree = new DataFieldTree(m_sample);
    m_panel = new PropertyPanel(*m_document, m_sample, m_prompter);

    buildActions();
    buildLayout();
    loadFile();

    connect(m_document->undoStack(), &QUndoStack::cleanChanged, this,
            &ReportDesignerDialog::updateTitle);
    connect(m_document, &DesignerDocument::selectionChanged, this,
            &ReportDesignerDialog::updateActions);
    connect(m_document, &DesignerDocument::templateChanged, this,
            &ReportDesignerDialog::updateActions);
    // Triggering the action, rather than only checking it, runs its slot as well, so the canvas
    // goes back to the select tool together with the button.
    connect(m_canvas, &DesignCanvas::toolFinished, this,
            [this] { action(QStringLiteral("toolSelect"))->trigger(); });
    connect(m_canvas, &DesignCanvas::zoomChanged, this, &ReportDesignerDialog::setZoomText);
    // A barcode keeps its content under the property key "data", other kinds under "text"; the
    // keys have to match those the property panel uses. A reference that no longer resolves to an
    // object is ignored.
    connect(m_canvas, &DesignCanvas::editTextRequested, this, [this](DesignerObjectRef ref) {
        const ReportObject *object = m_document->object(ref);
        if (object)
            m_panel->editExpression(object->kind == ReportObjectKind::Barcode
                                        ? QStringLiteral("data")
                                        : QStringLiteral("text"));
    });
    // The position arrives in millimetres within a band, while the rulers take canvas pixels, so
    // it is converted for the markers and shown unconverted in the status line. The band index
    // must be valid, since at() does no recovery.
    connect(m_canvas, &DesignCanvas::cursorMoved, this, [this](int band, QPointF mm) {
        const QPointF px = m_canvas->mmToPx(band, mm);
        m_hRuler->setMarker(px.x());
        m_vRuler->setMarker(px.y());
        m_status->setText(
            QStringLiteral("%1   X %2 mm   Y %3 mm")
                .arg(DesignerCaptions::bandKind(m_document->reportTemplate().bands.at(band).kind))
                .arg(mm.x(), 0, 'f', 1)
                .arg(mm.y(), 0, 'f', 1));
    });
    connect(m_tree, &DataFieldTree::expressionActivated, this,
            &ReportDesignerDialog::insertExpression);
    connect(m_panel, &PropertyPanel::pageSetupRequested, this, &ReportDesignerDialog::pageSetup);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &ReportDesignerDialog::updateActions);
    updateTitle();
    updateActions();
    m_canvas->setFocus();
}

ReportDesignerDialog::~ReportDesignerDialog()
{
    // The undo stack tells of its last clean state while it is destroyed, after this dialog's
    // own part is gone.
    m_document->undoStack()->disconnect(this);
}

// The layout offered when there is nothing to load: a page header of 20 mm, a detail band of 8 mm
// and a page footer of 10 mm on the default page.
ReportTemplate ReportDesignerDialog::emptyTemplate()
{
    ReportTemplate tpl;
    for (ReportBandKind kind :
         {ReportBandKind::PageHeader, ReportBandKind::Detail, ReportBandKind::PageFooter}) {
        ReportBand band;
        band.kind = kind;
        band.height = defaultBandHeight(kind, tpl.page);
        tpl.bands.append(band);
    }
    return tpl;
}

// The starter layout is replaced only when parsing succeeds. A file that cannot be opened or
// parsed shows an error and leaves the starter layout in the designer; one holding nothing but
// whitespace counts as empty and gives no error.
void ReportDesignerDialog::loadFile()
{
    ReportTemplate tpl = emptyTemplate();
    QFile file(m_path);
    // A template that was never designed arrives as a missing or empty file: start afresh.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            m_prompter.ShowError(QStringLiteral("无法读取报表格式文件：") + file.errorString());
        } else {
            const QByteArray bytes = file.readAll();
            if (!bytes.trimmed().isEmpty()) {
                QString error;
                if (std::optional<ReportTemplate> loaded = ReportTemplate::fromXml(bytes, &error))
                    tpl = *loaded;
                else
                    m_prompter.ShowError(error);
            }
        }
    }
    m_document->reset(tpl);
}

// Looks an action up by the object name given in buildActions. An unknown name gives null, and the
// callers use the result unchecked, so a renamed action must be renamed in the toolbar and
// updateActions lists too.
QAction *ReportDesignerDialog::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

// ---- actions

void ReportDesignerDialog::buildActions()
{
    // Creates a named action owned by the dialog. The slot may take the checked state or no
    // argument, as Qt drops signal arguments that a functor does not accept.
    auto make = [this](const QString &name, const QString &text, auto slot,
                       const QKeySequence &shortcut = QKeySequence()) {
        auto *act = new QAction(text, this);
        act->setObjectName(name);
        if (!shortcut.isEmpty())
            act->setShortcut(shortcut);
        // Attaching the action to the dialog itself makes its shortcut work even when no toolbar
        // shows it, as with select all and the two zoom steps.
        addAction(act);
        connect(act, &QAction::triggered, this, slot);
        return act;
    };
    make(
        QStringLiteral("actSave"), QStringLiteral("保存"), [this] { save(); }, QKeySequence::Save);
    make(
        QStringLiteral("actPreview"), QStringLiteral("预览"), [this] { preview(); },
        QKeySequence(Qt::Key_F5));
    make(QStringLiteral("actPageSetup"), QStringLiteral("页面设置"), [this] { pageSetup(); });

    // The undo stack keeps the enabled state and the text of these two actions up to date, which
    // is why updateActions leaves them alone.
    QAction *undo = m_document->undoStack()->createUndoAction(this, QStringLiteral("撤销"));
    undo->setObjectName(QStringLiteral("actUndo"));
    undo->setShortcut(QKeySequence::Undo);
    addAction(undo);
    QAction *redo = m_document->undoStack()->createRedoAction(this, QStringLiteral("重做"));
    redo->setObjectName(QStringLiteral("actRedo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence::Redo});
    addAction(redo);

    make(
        QStringLiteral("actCut"), QStringLiteral("剪切"),
        [this] {
            // Copying has to come first, because deleting clears the selection. Only the deletion
            // edits the document, so a cut is undone in one step.
            copySelection();
            deleteSelection();
        },
        QKeySequence::Cut);
    make(
        QStringLiteral("actCopy"), QStringLiteral("复制"), [this] { copySelection(); },
        QKeySequence::Copy);
    make(
        QStringLiteral("actPaste"), QStringLiteral("粘贴"), [this] { paste(); },
        QKeySequence::Paste);
    make(
        QStringLiteral("actDelete"), QStringLiteral("删除"), [this] { deleteSelection(); },
        QKeySequence::Delete);
    make(
        QStringLiteral("actSelectAll"), QStringLiteral("全选"),
        [this] {
            DesignerSelection all;
            const ReportTemplate &tpl = m_document->reportTemplate();
            for (int b = 0; b < tpl.bands.size(); ++b)
                for (int i = 0; i < tpl.bands.at(b).objects.size(); ++i)
                    all.append({b, i});
            m_document->setSelection(all);
        },
        QKeySequence::SelectAll);

    // One entry for each band kind. The object name is built from the kind's name in the same way
    // as in updateActions, which looks the entries up again to disable kinds already in the
    // template.
    m_addBandMenu = new QMenu(this);
    for (ReportBandKind kind : DesignerCaptions::bandKinds()) {
        auto *act = new QAction(DesignerCaptions::bandKind(kind), this);
        act->setObjectName(QStringLiteral("actAddBand_") + ReportTemplate::bandKindName(kind));
        connect(act, &QAction::triggered, this, [this, kind] { addBand(kind); });
        m_addBandMenu->addAction(act);
    }
    // The action does nothing when triggered; it only carries the menu, which buildLayout makes
    // the toolbar button open on a click.
    QAction *addBandAction =
        make(QStringLiteral("actAddBand"), QStringLiteral("添加带区"), [this] {});
    addBandAction->setMenu(m_addBandMenu);
    make(QStringLiteral("actRemoveBand"), QStringLiteral("删除带区"),
         [this] { removeCurrentBand(); });

    using Op = SelectionArranger::Operation;
    const struct
    {
        const char *name;
        QString text;
        Op op;
    } arrangeActions[] = {
        {"actAlignLeft", QStringLiteral("左对齐"), Op::AlignLeft},
        {"actAlignRight", QStringLiteral("右对齐"), Op::AlignRight},
        {"actAlignTop", QStringLiteral("顶对齐"), Op::AlignTop},
        {"actAlignBottom", QStringLiteral("底对齐"), Op::AlignBottom},
        {"actSameWidth", QStringLiteral("同宽"), Op::SameWidth},
        {"actSameHeight", QStringLiteral("同高"), Op::SameHeight},
        {"actDistributeH", QStringLiteral("水平等距"), Op::DistributeHorizontally},
        {"actDistributeV", QStringLiteral("垂直等距"), Op::DistributeVertically}};
    for (const auto &entry : arrangeActions) {
        // Copied by value into the slot: the table is local to this method, while the slot runs
        // long after it has returned.
        const Op op = entry.op;
        make(QLatin1String(entry.name), entry.text, [this, op] { arrange(op); });
    }
    make(QStringLiteral("actBringToFront"), QStringLiteral("置于顶层"),
         [this] { bringToFront(true); });
    make(QStringLiteral("actSendToBack"), QStringLiteral("置于底层"),
         [this] { bringToFront(false); });
    make(QStringLiteral("actLock"), QStringLiteral("锁定/解锁"), [this] { toggleLock(); });

    // For a checkable action, triggered passes the new state to the slot. setChecked does not emit
    // triggered, so the initial check mark does not reach the canvas and has to agree with the
    // state the canvas starts in.
    QAction *grid = make(QStringLiteral("actGrid"), QStringLiteral("网格"),
                         [this](bool on) { m_canvas->setGridVisible(on); });
    grid->setCheckable(true);
    grid->setChecked(true);
    QAction *snap = make(QStringLiteral("actSnap"), QStringLiteral("对齐网格"),
                         [this](bool on) { m_canvas->setSnapToGrid(on); });
    snap->setCheckable(true);
    snap->setChecked(true);
    // The factors 1.25 and 0.8 are reciprocal, so one step in followed by one step out returns to
    // the same zoom: 100 % to 125 % and back to 100 %.
    make(
        QStringLiteral("actZoomIn"), QStringLiteral("放大"),
        [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); }, QKeySequence::ZoomIn);
    make(
        QStringLiteral("actZoomOut"), QStringLiteral("缩小"),
        [this] { m_canvas->setZoom(m_canvas->zoom() * 0.8); }, QKeySequence::ZoomOut);

    // An action group is exclusive by default, so checking one tool unchecks the one before it.
    m_tools = new QActionGroup(this);
    const struct
    {
        const char *name;
        QString text;
        DesignCanvas::Tool tool;
    } tools[] = {{"toolSelect", QStringLiteral("选择"), DesignCanvas::Tool::Select},
                 {"toolText", QStringLiteral("文本"), DesignCanvas::Tool::Text},
                 {"toolLine", QStringLiteral("直线"), DesignCanvas::Tool::Line},
                 {"toolRect", QStringLiteral("矩形"), DesignCanvas::Tool::Rect},
                 {"toolImage", QStringLiteral("图片"), DesignCanvas::Tool::Image},
                 {"toolBarcode", QStringLiteral("条码"), DesignCanvas::Tool::Barcode}};
    for (const auto &entry : tools) {
        const DesignCanvas::Tool tool = entry.tool;
        QAction *act =
            make(QLatin1String(entry.name), entry.text, [this, tool] { m_canvas->setTool(tool); });
        act->setCheckable(true);
        m_tools->addAction(act);
    }
    action(QStringLiteral("toolSelect"))->setChecked(true);
}

// Builds the toolbars and panes and gives the parentless widgets from the constructor their
// parents: the scroll area takes the canvas, the grid the rulers, the splitter the tree and the
// panel. It also creates m_zoomBox and m_status, which the slots connected later in the
// constructor write to.
void ReportDesignerDialog::buildLayout()
{
    auto *mainBar = new QToolBar(this);
    mainBar->setObjectName(QStringLiteral("barMain"));
    mainBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const char *name : {"actSave", "actPreview", "actPageSetup", "", "actUndo", "actRedo", "",
                             "actCut", "actCopy", "actPaste", "actDelete", "", "actAddBand",
                             "actRemoveBand", "", "actGrid", "actSnap"}) {
        if (*name)
            mainBar->addAction(action(QLatin1String(name)));
        else
            mainBar->addSeparator();
    }
    // With InstantPopup a click on the button opens the menu at once instead of triggering the
    // action's empty slot.
    if (auto *button = qobject_cast<QToolButton *>(mainBar->widgetForAction(action("actAddBand"))))
        button->setPopupMode(QToolButton::InstantPopup);
    m_zoomBox = new QComboBox(mainBar);
    m_zoomBox->setObjectName(QStringLiteral("cbbZoom"));
    m_zoomBox->setEditable(true);
    for (int percent : {50, 75, 100, 150, 200, 300, 400})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent));
    m_zoomBox->setCurrentText(QStringLiteral("100%"));
    // textActivated comes from the user's choice or entry, not from text set in code. The percent
    // sign is optional: "150%" and "150" both give a zoom of 1.5. Text that is no number, or not
    // above zero, is replaced by the zoom in force.
    connect(m_zoomBox, &QComboBox::textActivated, this, [this](const QString &text) {
        bool ok = false;
        const double percent = QString(text).remove(QLatin1Char('%')).trimmed().toDouble(&ok);
        if (ok && percent > 0)
            m_canvas->setZoom(percent / 100);
        else
            setZoomText(m_canvas->zoom());
    });
    mainBar->addSeparator();
    mainBar->addWidget(new QLabel(QStringLiteral(" 缩放 "), mainBar));
    mainBar->addWidget(m_zoomBox);

    auto *arrangeBar = new QToolBar(this);
    arrangeBar->setObjectName(QStringLiteral("barArrange"));
    arrangeBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const char *name : {"actAlignLeft", "actAlignRight", "actAlignTop", "actAlignBottom", "",
                             "actSameWidth", "actSameHeight", "actDistributeH", "actDistributeV",
                             "", "actBringToFront", "actSendToBack", "actLock"}) {
        if (*name)
            arrangeBar->addAction(action(QLatin1String(name)));
        else
            arrangeBar->addSeparator();
    }

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("barTools"));
    toolBar->setOrientation(Qt::Vertical);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction *act : m_tools->actions())
        toolBar->addAction(act);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("scrollCanvas"));
    m_scroll->setWidget(m_canvas);
    // The canvas keeps its own size, which may exceed the view, and is scrolled rather than
    // stretched to fit.
    m_scroll->setWidgetResizable(false);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // The rulers stand outside the scroll area and do not move with its content, so they must be
    // repainted whenever either scroll bar moves.
    for (QScrollBar *bar : {m_scroll->horizontalScrollBar(), m_scroll->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            m_hRuler->update();
            m_vRuler->update();
        });

    auto *canvasArea = new QWidget;
    auto *grid = new QGridLayout(canvasArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto *corner = new QLabel(QStringLiteral("mm"));
    corner->setAlignment(Qt::AlignCenter);
    // The corner takes the width of the vertical ruler and the height of the horizontal one, so
    // that both rulers begin level with the canvas view.
    corner->setFixedSize(m_vRuler->sizeHint().width(), m_hRuler->sizeHint().height());
    grid->addWidget(corner, 0, 0);
    grid->addWidget(m_hRuler, 0, 1);
    grid->addWidget(m_vRuler, 1, 0);
    grid->addWidget(m_scroll, 1, 1);

    auto *splitter = new QSplitter;
    splitter->addWidget(m_tree);
    splitter->addWidget(canvasArea);
    splitter->addWidget(m_panel);
    // Only the middle pane stretches: widening the window enlarges the canvas area and leaves the
    // tree and the panel at their widths.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    splitter->setSizes({170, 790, 320});

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(toolBar);
    body->addWidget(splitter, 1);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("lbStatus"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(mainBar);
    layout->addWidget(arrangeBar);
    layout->addLayout(body, 1);
    layout->addWidget(m_status);
}

// Recomputes the enabled states from the document and the clipboard, with nothing remembered
// between calls. It runs on changes of selection, template or clipboard, and the slots rely on it:
// arrange and toggleLock, for example, do not test for an empty selection themselves.
void ReportDesignerDialog::updateActions()
{
    const DesignerSelection &selection = m_document->selection();
    const bool any = !selection.isEmpty();
    for (const char *name :
         {"actCut", "actCopy", "actDelete", "actBringToFront", "actSendToBack", "actLock"})
        action(QLatin1String(name))->setEnabled(any);
    // Aligning or matching sizes needs a second object to go by; even spacing needs at least
    // three, one of them between two others.
    for (const char *name : {"actAlignLeft", "actAlignRight", "actAlignTop", "actAlignBottom",
                             "actSameWidth", "actSameHeight"})
        action(QLatin1String(name))->setEnabled(selection.size() >= 2);
    for (const char *name : {"actDistributeH", "actDistributeV"})
        action(QLatin1String(name))->setEnabled(selection.size() >= 3);
    const QMimeData *clipboard = QApplication::clipboard()->mimeData();
    action(QStringLiteral("actPaste"))
        ->setEnabled(clipboard && clipboard->hasFormat(objectsMimeType));
    const ReportTemplate &tpl = m_document->reportTemplate();
    action(QStringLiteral("actRemoveBand"))->setEnabled(m_document->currentBand() >= 0);
    // A template holds at most one band of each kind added here, so a kind that is present cannot
    // be chosen again; addBand makes the same test.
    for (ReportBandKind kind : DesignerCaptions::bandKinds())
        action(QStringLiteral("actAddBand_") + ReportTemplate::bandKindName(kind))
            ->setEnabled(!tpl.band(kind));
}

// Qt shows the [*] placeholder in the title as a modification mark only while the window is
// flagged as modified, so the text stays the same and the flag does the work.
void ReportDesignerDialog::updateTitle()
{
    setWindowTitle(QStringLiteral("报表设计器 - %1[*]").arg(QFileInfo(m_path).fileName()));
    setWindowModified(m_document->isModified());
}

// Chooses the opening zoom here and not in the constructor, because the viewport gets its real
// width only when the window is laid out and shown. The flag limits this to the first show, so a
// later one does not override the zoom the user has set.
void ReportDesignerDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_zoomChosen)
        return;
    m_zoomChosen = true;
    // Labels and receipts are tiny at 100 %: open them as large as the view allows.
    const double fit =
        m_scroll->viewport()->width() * 0.8 / (m_canvas->pageWidthPx() / m_canvas->zoom());
    // Dividing by the current zoom gives the page width at 100 %, and the target is 80 % of the
    // view. A page 200 px wide in a view of 800 px gives 3.2, rounded down to the half step 3.0;
    // the limit is 4. A page 800 px wide gives 0.8 and keeps its zoom.
    if (fit >= 1.5)
        m_canvas->setZoom(std::min(4.0, std::floor(fit * 2) / 2));
}

// Shows the canvas zoom as a whole percentage, so 1.5625 reads 156%. Signals of the box are
// blocked, so that writing the text does not act as an input.
void ReportDesignerDialog::setZoomText(double zoom)
{
    const QSignalBlocker block(m_zoomBox);
    m_zoomBox->setEditText(QStringLiteral("%1%").arg(std::lround(zoom * 100)));
}

// ---- file

bool ReportDesignerDialog::save()
{
    // A mistyped expression is refused here, with the engine's own words, and not first at
    // the next preview or print.
    const QString problem = ReportEngine::check(m_document->reportTemplate(), m_sample);
    // A failed check ends the save before the file is touched, and false tells done to keep the
    // window open.
    if (!problem.isEmpty()) {
        m_prompter.ShowWarning(problem + QStringLiteral("\n\n请改正后再保存。"));
        return false;
    }
    // A layout that spills onto a second sheet is the designer's choice to make, but not
    // unknowingly: it is saved, with a warning.
    const QString fit = ReportEngine::checkFit(m_document->reportTemplate(), m_sample);
    if (!fit.isEmpty())
        m_prompter.ShowWarning(fit);
    // QSaveFile writes to a temporary file and replaces the real one only in commit. If opening,
    // writing or committing fails, the previous template stays on disk and the document remains
    // marked as modified.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_document->reportTemplate().toXml()) < 0 ||
        !file.commit()) {
        m_prompter.ShowError(QStringLiteral("保存报表格式失败：") + file.errorString());
        return false;
    }
    // Reached only after the commit, so the modified mark goes away only when the file really
    // holds the layout.
    m_document->markSaved();
    return true;
}

// Accepting, rejecting and the window's close button all end in done, so this one question covers
// every way of closing the dialog. Answering no closes it and drops the changes; answering yes
// closes it only if the save succeeds.
void ReportDesignerDialog::done(int result)
{
    if (m_document->isModified()) {
        if (m_prompter.AskYesNo(QStringLiteral("报表格式已修改，是否保存？"))) {
            if (!save())
                return; // stay open: the changes would be lost otherwise
        }
    }
    QDialog::done(result);
}

// Works on the template in memory, so unsaved edits show up too. The prepared document is declared
// before the dialog that displays it and therefore outlives it.
void ReportDesignerDialog::preview()
{
    try {
        const ReportDocument doc = ReportEngine::prepare(m_document->reportTemplate(), m_sample);
        ReportPreviewDialog dialog(doc, m_prompter, this);
        m_prompter.runDialog(dialog);
    } catch (const AppError &error) {
        m_prompter.ShowError(QStringLiteral("预览失败：") + error.fullText());
    }
}

void ReportDesignerDialog::pageSetup()
{
    PageSetupDialog dialog(m_document->reportTemplate().page, this);
    if (m_prompter.runDialog(dialog) != QDialog::Accepted)
        return;
    // The page is taken over as one undo step. The fit is checked afterwards, because checkFit has
    // to see the new page; a warning leaves the change in place.
    const ReportPage page = dialog.page();
    m_document->edit(QStringLiteral("页面设置"),
                     [&](ReportTemplate &tpl, DesignerSelection &) { tpl.page = page; });
    const QString fit = ReportEngine::checkFit(m_document->reportTemplate(), m_sample);
    if (!fit.isEmpty())
        m_prompter.ShowWarning(fit);
}

// ---- objects

void ReportDesignerDialog::copySelection()
{
    const DesignerSelection &selection = m_document->selection();
    if (selection.isEmpty())
        return;
    const ReportTemplate &tpl = m_document->reportTemplate();
    ReportTemplate clip;
    clip.page = tpl.page;
    ReportBand band;
    for (const DesignerObjectRef &ref : selection) {
        const ReportObject *object = m_document->object(ref);
        band.objects.append(*object);
        // Images and the like refer to a resource by name, so the resource must travel along for
        // the paste to work in another template. Two objects sharing one resource add it once.
        if (const ReportResource *resource = tpl.resource(object->resource))
            if (!clip.resource(resource->name))
                clip.resources.append(*resource);
    }
    clip.bands.append(band);
    auto *mime = new QMimeData;
    mime->setData(objectsMimeType, clip.toXml());
    // The clipboard takes ownership of the mime data, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(mime);
    updateActions();
}

void ReportDesignerDialog::paste()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(objectsMimeType))
        return;
    // Content that does not parse, or that has no band, is ignored without a message. A template
    // without bands has nowhere to put the objects, so that ends the paste as well.
    const std::optional<ReportTemplate> clip = ReportTemplate::fromXml(mime->data(objectsMimeType));
    if (!clip || clip->bands.isEmpty() || m_document->reportTemplate().bands.isEmpty())
        return;
    // With no current band the objects go into the first one, which exists because an empty band
    // list was ruled out above.
    int target = m_document->currentBand();
    if (target < 0)
        target = 0;
    m_document->edit(QStringLiteral("粘贴"), [&](ReportTemplate &tpl, DesignerSelection &sel) {
        sel.clear();
        QVector<ReportObject> &objects = tpl.bands[target].objects;
        // Pasted over their originals, the copies step aside so that they can be seen and picked.
        bool covering = false;
        // One object of the same kind at the same position is enough to shift the whole group,
        // which keeps the copies' arrangement among themselves. qFuzzyCompare compares relative to
        // the values and is of no use near zero, hence the 1 added to both sides.
        for (const ReportObject &copy : clip->bands.first().objects)
            for (const ReportObject &existing : objects)
                if (existing.kind == copy.kind && qFuzzyCompare(existing.x + 1, copy.x + 1) &&
                    qFuzzyCompare(existing.y + 1, copy.y + 1))
                    covering = true;
        // Maps resource names in the clipboard to the names they got here. A resource with the
        // same name and data is reused. If the name is taken by other data, a number is added
        // until it is free: "logo" becomes "logo_1", or "logo_2" if that exists too.
        QMap<QString, QString> renamed;
        for (const ReportResource &resource : clip->resources) {
            const ReportResource *existing = tpl.resource(resource.name);
            if (existing && existing->data == resource.data)
                continue;
            ReportResource added = resource;
            for (int n = 1; tpl.resource(added.name); ++n)
                added.name = resource.name + QStringLiteral("_%1").arg(n);
            renamed.insert(resource.name, added.name);
            tpl.resources.append(added);
        }
        // Each copy gets a fresh name and is appended before the next name is chosen, so copies
        // pasted together do not receive the same one. With covering set, an object at x 10 lands
        // at 12. The copies become the new selection.
        for (ReportObject object : clip->bands.first().objects) {
            const QString prefix = DesignerDocument::defaultNamePrefix(object.kind);
            object.name = DesignerDocument::uniqueName(tpl, prefix);
            if (covering) {
                object.x = roundMm(object.x + 2);
                object.y = roundMm(object.y + 2);
            }
            // Follows a renamed resource; a name that was not renamed passes through unchanged.
            object.resource = renamed.value(object.resource, object.resource);
            objects.append(object);
            sel.append({target, int(objects.size() - 1)});
        }
    });
}

void ReportDesignerDialog::deleteSelection()
{
    DesignerSelection selection = m_document->selection();
    if (selection.isEmpty())
        return;
    // Sorted by band and index, then removed from the back, so a removal does not shift an index
    // still to come. With objects 1 and 3 selected, 3 goes first and 1 is still valid; the other
    // way round, 3 would have become 2.
    std::sort(selection.begin(), selection.end());
    m_document->edit(QStringLiteral("删除对象"), [&](ReportTemplate &tpl, DesignerSelection &sel) {
        for (auto it = selection.crbegin(); it != selection.crend(); ++it)
            tpl.bands[it->band].objects.removeAt(it->object);
        // Part of the same edit, so one undo brings back the objects together with the resources
        // that only they used.
        DesignerDocument::dropUnusedResources(tpl);
        sel.clear();
    });
}

// Hands the selected rectangles to the arranger and writes the results back by position: rects,
// arranged and selection must keep the same order and length.
void ReportDesignerDialog::arrange(SelectionArranger::Operation operation)
{
    const DesignerSelection selection = m_document->selection();
    QVector<QRectF> rects;
    for (const DesignerObjectRef &ref : selection) {
        const ReportObject *object = m_document->object(ref);
        rects.append(QRectF(object->x, object->y, object->w, object->h));
    }
    const QVector<QRectF> arranged = SelectionArranger::arrange(operation, rects);
    m_document->edit(QStringLiteral("排列对象"), [&](ReportTemplate &tpl, DesignerSelection &) {
        for (int i = 0; i < selection.size(); ++i) {
            ReportObject &object = tpl.bands[selection.at(i).band].objects[selection.at(i).object];
            // A locked object still takes part in the calculation through its rectangle but is not
            // moved or resized itself.
            if (DesignerDocument::isLocked(object))
                continue;
            object.x = roundMm(arranged.at(i).x());
            object.y = roundMm(arranged.at(i).y());
            object.w = roundMm(arranged.at(i).width());
            object.h = roundMm(arranged.at(i).height());
        }
    });
}

// Works within each band and keeps the relative order of the objects that move and of those that
// stay. With objects 0 to 3 and 0 and 2 selected, the front order is 1, 3, 0, 2 and the selection
// becomes 2 and 3; the back order is 0, 2, 1, 3 and the selection becomes 0 and 1.
void ReportDesignerDialog::bringToFront(bool front)
{
    const DesignerSelection selection = m_document->selection();
    if (selection.isEmpty())
        return;
    m_document->edit(
        front ? QStringLiteral("置于顶层") : QStringLiteral("置于底层"),
        [&](ReportTemplate &tpl, DesignerSelection &sel) {
            sel.clear();
            for (int b = 0; b < tpl.bands.size(); ++b) {
                QVector<ReportObject> &objects = tpl.bands[b].objects;
                QVector<ReportObject> moved;
                QVector<ReportObject> others;
                for (int i = 0; i < objects.size(); ++i)
                    (selection.contains({b, i}) ? moved : others).append(objects.at(i));
                // A band with nothing selected keeps its list and adds nothing to the rebuilt
                // selection.
                if (moved.isEmpty())
                    continue;
                // Paint order is list order: the last object is drawn on top.
                const int first = front ? int(others.size()) : 0;
                objects = front ? others + moved : moved + others;
                for (int i = 0; i < moved.size(); ++i)
                    sel.append({b, first + i});
            }
        });
}

// A mixed selection is locked as a whole first; only when all of its objects are locked does the
// command unlock them. The state is decided before the edit, so the undo text matches what is
// done.
void ReportDesignerDialog::toggleLock()
{
    const DesignerSelection selection = m_document->selection();
    bool anyUnlocked = false;
    for (const DesignerObjectRef &ref : selection)
        anyUnlocked = anyUnlocked || !DesignerDocument::isLocked(*m_document->object(ref));
    m_document->edit(anyUnlocked ? QStringLiteral("锁定") : QStringLiteral("解锁"),
                     [&](ReportTemplate &tpl, DesignerSelection &) {
                         for (const DesignerObjectRef &ref : selection)
                             DesignerDocument::setLocked(tpl.bands[ref.band].objects[ref.object],
                                                         anyUnlocked);
                     });
}

// With exactly one text object selected, the expression is appended to its text. Otherwise a new
// text object of 30 by 6 mm holding the expression is placed at the band's origin, or nothing
// happens if there is no current band.
void ReportDesignerDialog::insertExpression(const QString &expression)
{
    const DesignerSelection &selection = m_document->selection();
    const ReportObject *object =
        selection.size() == 1 ? m_document->object(selection.first()) : nullptr;
    if (object && object->kind == ReportObjectKind::Text) {
        // Copied before the edit, because selection is a reference to the document's own list.
        const DesignerObjectRef ref = selection.first();
        m_document->edit(QStringLiteral("插入字段"), [&](ReportTemplate &tpl, DesignerSelection &) {
            tpl.bands[ref.band].objects[ref.object].text += expression;
        });
        return;
    }
    const int band = m_document->currentBand();
    if (band >= 0)
        m_document->addObject(band, ReportObjectKind::Text, QRectF(0, 0, 30, 6), expression);
}

// ---- bands

void ReportDesignerDialog::addBand(ReportBandKind kind)
{
    if (m_document->reportTemplate().band(kind))
        return;
    int added = -1;
    m_document->edit(QStringLiteral("添加带区"), [&](ReportTemplate &tpl, DesignerSelection &sel) {
        const QVector<ReportBandKind> order = DesignerCaptions::bandKinds();
        ReportBand band;
        band.kind = kind;
        band.height = defaultBandHeight(kind, tpl.page);
        // Kept in print order in the file too, so the file reads like the page.
        int at = 0;
        // Skips the bands that come no later than the new kind. If those present stand at places
        // 1, 4 and 6 of the order and the new kind at 3, the loop passes 1, stops at 4 and inserts
        // at index 1.
        while (at < tpl.bands.size() && order.indexOf(tpl.bands.at(at).kind) <= order.indexOf(kind))
            ++at;
        tpl.bands.insert(at, band);
        added = at;
        // Inserting a band moves the later ones up by one, so selected references into them would
        // point to the wrong band.
        sel.clear();
    });
    // The index is set inside the edit and read after it, so the new band becomes current only
    // once it is in the template.
    if (added >= 0)
        m_document->setCurrentBand(added);
}

// Removes the band with its objects, and the resources no longer used, in one undo step. The
// selection is cleared because the indices of the following bands move down.
void ReportDesignerDialog::removeCurrentBand()
{
    const int band = m_document->currentBand();
    if (band < 0 || band >= m_document->reportTemplate().bands.size())
        return;
    m_document->edit(QStringLiteral("删除带区"), [&](ReportTemplate &tpl, DesignerSelection &sel) {
        tpl.bands.removeAt(band);
        DesignerDocument::dropUnusedResources(tpl);
        sel.clear();
    });
}
