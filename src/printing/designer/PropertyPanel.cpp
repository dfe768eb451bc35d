/*
 * Fills a two-column table with the properties of whatever is selected in the designer and writes
 * edits back to the document. A change of template or selection leads to refresh(), which rebuilds
 * the rows if the kind of thing shown has changed and then reloads the values into the existing
 * editors. Each editable row is a pair of closures: a getter that reads the document at the moment
 * of the call, and a setter that goes through DesignerDocument::edit(). Loading blocks the
 * editors' signals, so showing a value does not count as an edit. With several objects selected,
 * the first one supplies the values shown, while a change goes to all of them.
 */
#include "PropertyPanel.h"

#include "DesignerCaptions.h"
#include "DesignerDocument.h"
#include "ExpressionEditorDialog.h"
#include "Prompter.h"
#include "ReportInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <cmath>

namespace {

// The captions serve as combo entries and as the text form of a colour, so colorText() and
// parseColor() must both work from this one table. A colour added here can at once be picked,
// shown by name and typed.
const QVector<QPair<QString, QColor>> &namedColors()
{
    static const QVector<QPair<QString, QColor>> colors = {
        {QStringLiteral("黑色"), QColor(0, 0, 0)},
        {QStringLiteral("白色"), QColor(255, 255, 255)},
        {QStringLiteral("红色"), QColor(255, 0, 0)},
        {QStringLiteral("蓝色"), QColor(0, 0, 255)},
        {QStringLiteral("绿色"), QColor(0, 128, 0)},
        {QStringLiteral("灰色"), QColor(128, 128, 128)},
        {QStringLiteral("浅灰"), QColor(224, 224, 224)},
        {QStringLiteral("黄色"), QColor(255, 255, 0)}};
    return colors;
}

// Yields text that parseColor() can read back: "无" for an invalid colour, the caption for a colour
// in the table, otherwise the hex form. For example, QColor(224, 224, 224) gives "浅灰" and
// QColor(1, 2, 3) gives "#010203".
QString colorText(const QColor &color)
{
    if (!color.isValid())
        return QStringLiteral("无");
    for (const auto &named : namedColors())
        if (named.second == color)
            return named.first;
    return color.name();
}

// An invalid colour for "无" and for text that names no colour; `ok` tells them apart.
QColor parseColor(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    *ok = true;
    // Empty text counts as a deliberate "no colour", so `ok` stays true and the caller stores the
    // invalid colour instead of restoring the old one.
    if (t.isEmpty() || t == QStringLiteral("无"))
        return QColor();
    for (const auto &named : namedColors())
        if (named.first == t)
            return named.second;
    // Takes what Qt itself understands, such as "#010203" or "red". It comes after the table
    // because the Chinese captions are unknown to QColor.
    if (QColor::isValidColor(t))
        return QColor(t);
    *ok = false;
    return QColor();
}

const QStringList fontFamilies = {QStringLiteral("宋体"),
                                  QStringLiteral("黑体"),
                                  QStringLiteral("楷体"),
                                  QStringLiteral("仿宋"),
                                  QStringLiteral("微软雅黑"),
                                  QStringLiteral("WenQuanYi Zen Hei"),
                                  QStringLiteral("WenQuanYi Micro Hei"),
                                  QStringLiteral("Arial")};
// The empty first entry lets the user go back to no format. The list is just a set of suggestions,
// since its combo is editable and stores the typed text.
const QStringList formats = {QString(),
                             QStringLiteral("#,##0.00"),
                             QStringLiteral("0.00"),
                             QStringLiteral("0.##"),
                             QStringLiteral("#,##0"),
                             QStringLiteral("yyyy-MM-dd"),
                             QStringLiteral("yyyy年MM月dd日")};
// These strings are both the entries shown in the combo and the values stored in the object, so
// rewording one changes what gets written to templates.
const QStringList barcodeTypes = {
    QStringLiteral("code128"), QStringLiteral("ean13"),  QStringLiteral("ean8"),
    QStringLiteral("code39"),  QStringLiteral("upca"),   QStringLiteral("itf14"),
    QStringLiteral("qrcode"),  QStringLiteral("pdf417"), QStringLiteral("datamatrix")};
// In this array and the two below, the position of an entry is the index of its combo choice. The
// caption lists in buildObjectRows() have to keep the same order; swapping two entries here alone
// would make "左对齐" store another alignment.
const Qt::Alignment horizontalAligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
const Qt::Alignment verticalAligns[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
const Qt::PenStyle penStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};

// Compares just the bits under `mask`, so the other axis does not matter: AlignRight |
// AlignVCenter with the horizontal mask leaves AlignRight, which is index 2. `list` must hold
// three entries. A value not in the list, such as AlignJustify, falls back to index 0.
int indexOfAlignment(Qt::Alignment value, const Qt::Alignment *list, Qt::Alignment mask)
{
    for (int i = 0; i < 3; ++i)
        if ((value & mask) == list[i])
            return i;
    return 0;
}

// Rounds to two decimals, the precision of the spin boxes: 12.3456 becomes 1234.56, then 1235,
// then 12.35. It is also applied to line spacing, which is a factor and not a length.
double roundMm(double value)
{
    return std::round(value * 100) / 100;
}

} // namespace

PropertyPanel::PropertyPanel(DesignerDocument &document, const ReportInput &sample,
                             Prompter &prompter, QWidget *parent)
    : QTableWidget(parent), m_document(document), m_sample(sample), m_prompter(prompter)
{
    setObjectName(QStringLiteral("tblProperties"));
    setColumnCount(2);
    setHorizontalHeaderLabels({QStringLiteral("属性"), QStringLiteral("值")});
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The table acts purely as a layout. Its cells can be neither selected nor edited and it takes
    // no keyboard focus itself; all input goes to the widgets placed in the second column.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    connect(&m_document, &DesignerDocument::templateChanged, this, &PropertyPanel::refresh);
    connect(&m_document, &DesignerDocument::selectionChanged, this, &PropertyPanel::refresh);
    // Neither signal has fired yet for the state the document is already in, so the first set of
    // rows is built by hand.
    refresh();
}

// Looks through the current rows, not through the widget tree, so editors waiting for deletion are
// not found. For expression rows the result is the container holding the line edit and its button,
// not the line edit. Null means that no row with this key is shown now.
QWidget *PropertyPanel::editor(const QString &key) const
{
    for (const Row &row : m_rows)
        if (row.key == key)
            return row.editor;
    return nullptr;
}

void PropertyPanel::refresh()
{
    // Rows are rebuilt only when what is shown changes kind, so a field keeps its focus while its
    // own change comes back from the document.
    const QString current = signature();
    if (current != m_signature) {
        m_signature = current;
        rebuild();
    }
    // Runs after a rebuild too, because the row builders create their editors without values.
    loadValues();
}

// Must change whenever the set of rows or a section caption would change, since refresh() compares
// nothing else. Plain values do not belong in it: including one would rebuild the rows on each
// edit of that value and take the focus away.
QString PropertyPanel::signature() const
{
    const DesignerSelection &selection = m_document.selection();
    if (!selection.isEmpty()) {
        // The flag is 1 for a single object, which gets extra rows, and 0 for several. The kinds
        // follow one by one, so with K as the number of a kind, one object gives "objects:1:K" and
        // three give "objects:0:KKK". Going from two to three objects therefore also rebuilds,
        // which keeps the object count in the section caption right.
        QString s = QStringLiteral("objects:%1:").arg(selection.size() == 1);
        for (const DesignerObjectRef &ref : selection)
            if (const ReportObject *object = m_document.object(ref))
                s += QString::number(int(object->kind));
        return s;
    }
    // With the kind as the key, moving to another band of the same kind keeps the rows and just
    // reloads them. That works because the band getters and setters ask for the current band each
    // time they run.
    const int band = m_document.currentBand();
    if (band >= 0 && band < m_document.reportTemplate().bands.size())
        return QStringLiteral("band:%1").arg(int(m_document.reportTemplate().bands.at(band).kind));
    return QStringLiteral("report");
}

void PropertyPanel::rebuild()
{
    // The old editors are deleted later, when control is back in the event loop; until then
    // their names must not lead a lookup to them.
    for (const Row &row : m_rows) {
        row.editor->setObjectName(QString());
        for (QObject *child : row.editor->findChildren<QObject *>())
            child->setObjectName(QString());
    }
    // The load closures hold bare pointers to the editors, so they have to go together with the
    // table rows; a closure kept past this point would end up writing to a deleted widget.
    m_rows.clear();
    // Section captions span both columns by row position, so the spans are dropped before those
    // positions are filled with other rows.
    clearSpans();
    setRowCount(0);
    if (!m_document.selection().isEmpty()) {
        buildObjectRows();
    } else {
        // With no object selected, the current band comes first and the report settings follow.
        // Without a valid band, buildBandRows() adds nothing and the report rows stand alone.
        buildBandRows();
        buildReportRows();
    }
}

void PropertyPanel::loadValues()
{
    // Button rows have an empty load function, hence the test before the call.
    for (const Row &row : m_rows)
        if (row.load)
            row.load();
}

// ---- row builders

void PropertyPanel::addSection(const QString &caption)
{
    // A section is not entered in m_rows, so its caption is fixed until the next rebuild. Anything
    // variable in a caption must be covered by signature().
    const int row = rowCount();
    insertRow(row);
    auto *item = new QTableWidgetItem(caption);
    QFont f = font();
    f.setBold(true);
    item->setFont(f);
    item->setBackground(QColor(0xe8, 0xec, 0xf2));
    setItem(row, 0, item);
    setSpan(row, 0, 1, 2);
}

// Common end point for rows with an editor. setCellWidget() hands ownership of `editor` to the
// table, while m_rows keeps a plain pointer for lookups and loading. `key` should be unique among
// the rows shown, because editor() returns the first match.
void PropertyPanel::addRow(const QString &caption, const QString &key, QWidget *editor,
                           std::function<void()> load)
{
    const int row = rowCount();
    insertRow(row);
    setItem(row, 0, new QTableWidgetItem(caption));
    editor->setObjectName(QStringLiteral("prop_") + key);
    setCellWidget(row, 1, editor);
    m_rows.append({key, editor, std::move(load)});
}

// Builds the widget for `type` and joins it to the two closures: the widget's commit signal calls
// `set`, and the load function copies `get` into the widget. The type of the QVariant depends on
// the editor: text for lines, expressions and editable choices, a double for numbers, a bool for
// checks, an index for Choice and a QColor for colours.
void PropertyPanel::addEditorRow(const QString &caption, const QString &key, Editor type,
                                 const std::function<QVariant()> &get,
                                 const std::function<void(const QVariant &)> &set,
                                 const QStringList &choices)
{
    switch (type) {
    case Editor::Line: {
        auto *edit = new QLineEdit;
        // editingFinished comes on Enter or when the focus leaves, so a typed text reaches the
        // document as one change and not one per keystroke.
        connect(edit, &QLineEdit::editingFinished, this, [edit, set] { set(edit->text()); });
        addRow(caption, key, edit, [edit, get] {
            const QSignalBlocker block(edit);
            // Text that is already right is left alone, since setText() would move the cursor and
            // discard the field's own undo history while the user is still in it.
            if (edit->text() != get().toString())
                edit->setText(get().toString());
        });
        break;
    }
    case Editor::Expression:
    case Editor::BareExpression: {
        auto *box = new QWidget;
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        auto *edit = new QLineEdit(box);
        // The inner widgets get names derived from the key. editExpression() finds the button by
        // the "_more" suffix, so the two places must agree.
        edit->setObjectName(QStringLiteral("prop_") + key + QStringLiteral("_edit"));
        auto *more = new QToolButton(box);
        more->setObjectName(QStringLiteral("prop_") + key + QStringLiteral("_more"));
        more->setText(QStringLiteral("…"));
        more->setToolTip(QStringLiteral("表达式编辑器"));
        layout->addWidget(edit, 1);
        layout->addWidget(more);
        connect(edit, &QLineEdit::editingFinished, this, [edit, set] { set(edit->text()); });
        const bool bracketed = type == Editor::Expression;
        // The dialog starts from the text in the field. On acceptance the result goes straight to
        // `set`, not into the line edit; the field picks it up when the document reports the
        // change and the row is loaded again.
        connect(more, &QToolButton::clicked, this, [this, edit, set, bracketed] {
            ExpressionEditorDialog dialog(edit->text(), bracketed, m_sample, window());
            if (m_prompter.runDialog(dialog) == QDialog::Accepted)
                set(dialog.text());
        });
        addRow(caption, key, box, [edit, get] {
            const QSignalBlocker block(edit);
            if (edit->text() != get().toString())
                edit->setText(get().toString());
        });
        break;
    }
    case Editor::Number:
    case Editor::SignedNumber: {
        auto *spin = new QDoubleSpinBox;
        spin->setDecimals(2);
        // The range also limits what can be shown: a stored value outside it appears as the
        // nearest bound. The document keeps its own value then, because loading blocks
        // valueChanged.
        spin->setRange(type == Editor::SignedNumber ? -5000 : 0, 5000);
        // Without this, typing 125 would report 1, 12 and 125 as three separate edits.
        spin->setKeyboardTracking(false);
        spin->setFrame(false);
        connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                [set](double value) { set(value); });
        addRow(caption, key, spin, [spin, get] {
            // setValue() emits valueChanged just as typing does. Unblocked, loading would write
            // the value back, and with several objects selected the first one's value would be
            // copied to all the others.
            const QSignalBlocker block(spin);
            spin->setValue(get().toDouble());
        });
        break;
    }
    case Editor::Check: {
        auto *check = new QCheckBox;
        connect(check, &QCheckBox::toggled, this, [set](bool on) { set(on); });
        addRow(caption, key, check, [check, get] {
            const QSignalBlocker block(check);
            check->setChecked(get().toBool());
        });
        break;
    }
    case Editor::Choice: {
        auto *combo = new QComboBox;
        combo->addItems(choices);
        // activated is sent for choices made by the user, not for setCurrentIndex(). It also comes
        // when the entry already shown is picked again, which lets the user give the first
        // object's value to the whole selection.
        connect(combo, qOverload<int>(&QComboBox::activated), this,
                [set](int index) { set(index); });
        addRow(caption, key, combo, [combo, get] {
            const QSignalBlocker block(combo);
            combo->setCurrentIndex(get().toInt());
        });
        break;
    }
    case Editor::EditableChoice:
    case Editor::Color:
    case Editor::OptionalColor: {
        auto *combo = new QComboBox;
        combo->setEditable(true);
        // Typed text is a value for the document, not a new suggestion, so Enter must not add it
        // to the list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        const bool isColor = type != Editor::EditableChoice;
        if (isColor) {
            // "无" is offered as an entry just where having no colour is a normal state, as for the
            // fill.
            if (type == Editor::OptionalColor)
                combo->addItem(QStringLiteral("无"));
            for (const auto &named : namedColors())
                combo->addItem(named.first);
        } else {
            combo->addItems(choices);
        }
        // Kept in a variable because it has two uses: as the load function of the row and, copied
        // into `commit`, to restore the field after text that is no colour.
        auto load = [combo, get, isColor] {
            const QSignalBlocker block(combo);
            const QString text = isColor ? colorText(get().value<QColor>()) : get().toString();
            combo->setEditText(text);
        };
        auto commit = [combo, set, isColor, load] {
            if (!isColor) {
                set(combo->currentText().trimmed());
                return;
            }
            bool ok = false;
            const QColor color = parseColor(combo->currentText(), &ok);
            if (ok)
                set(color);
            else
                load(); // a name that is no colour: show the colour that stays
        };
        // Picking an entry and finishing typed text both end in `commit`, which reads the text of
        // the combo and not an index, so listed and free values are handled alike.
        connect(combo, qOverload<int>(&QComboBox::activated), this, commit);
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, commit);
        addRow(caption, key, combo, load);
        break;
    }
    }
}

// Adapts an object getter and setter to addEditorRow(). Reading uses the first selected object and
// yields an empty QVariant if there is none; writing passes each selected object to `set`. The
// caption doubles as the edit's description, for example "修改" + "粗体".
void PropertyPanel::addObjectRow(const QString &caption, const QString &key, Editor type,
                                 const ObjectGet &get, const ObjectSet &set,
                                 const QStringList &choices)
{
    addEditorRow(
        caption, key, type,
        [this, get]() -> QVariant {
            const ReportObject *object = firstObject();
            return object ? get(*object) : QVariant();
        },
        [this, caption, set](const QVariant &value) {
            applyToObjects(QStringLiteral("修改") + caption,
                           [&](ReportObject &object) { set(object, value); });
        },
        choices);
}

// The counterpart of addObjectRow() for the current band. The band is looked up when a value is
// read or written, not when the row is built, so rows that survive a switch between bands of one
// kind act on the new band.
void PropertyPanel::addBandRow(const QString &caption, const QString &key, Editor type,
                               const BandGet &get, const BandSet &set, const QStringList &choices)
{
    addEditorRow(
        caption, key, type,
        [this, get]() -> QVariant {
            const int band = m_document.currentBand();
            const auto &bands = m_document.reportTemplate().bands;
            return band >= 0 && band < bands.size() ? get(bands.at(band)) : QVariant();
        },
        [this, caption, set](const QVariant &value) {
            const int band = m_document.currentBand();
            m_document.edit(QStringLiteral("修改带区") + caption,
                            [&](ReportTemplate &tpl, DesignerSelection &) {
                                // The index is checked against the template being edited; without
                                // a valid band the setter is not called.
                                if (band >= 0 && band < tpl.bands.size())
                                    set(tpl.bands[band], value);
                            });
        },
        choices);
}

// Adds a row that acts instead of holding a value. It has no load function, so refresh() leaves
// the button as it is.
void PropertyPanel::addButtonRow(const QString &caption, const QString &key, const QString &text,
                                 std::function<void()> action)
{
    auto *button = new QPushButton(text);
    connect(button, &QPushButton::clicked, this, std::move(action));
    addRow(caption, key, button, {});
}

void PropertyPanel::addBorderSidesRow()
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    const struct
    {
        QString caption;
        QString name;
        int side;
    } sides[] = {{QStringLiteral("左"), QStringLiteral("prop_borderLeft"), ReportBorder::Left},
                 {QStringLiteral("上"), QStringLiteral("prop_borderTop"), ReportBorder::Top},
                 {QStringLiteral("右"), QStringLiteral("prop_borderRight"), ReportBorder::Right},
                 {QStringLiteral("下"), QStringLiteral("prop_borderBottom"), ReportBorder::Bottom}};
    QVector<QToolButton *> buttons;
    for (const auto &side : sides) {
        auto *button = new QToolButton(box);
        button->setObjectName(side.name);
        button->setText(side.caption);
        button->setCheckable(true);
        layout->addWidget(button);
        buttons.append(button);
        const int bit = side.side;
        // Changes one bit per object and leaves its other sides alone. Two objects with different
        // borders thus keep their differences when the user switches on, say, the left side for
        // both.
        connect(button, &QToolButton::toggled, this, [this, bit](bool on) {
            applyToObjects(QStringLiteral("修改边框"), [bit, on](ReportObject &object) {
                object.border.sides =
                    on ? (object.border.sides | bit) : (object.border.sides & ~bit);
            });
        });
    }
    auto *all = new QToolButton(box);
    all->setObjectName(QStringLiteral("prop_borderAll"));
    all->setText(QStringLiteral("全"));
    auto *none = new QToolButton(box);
    none->setObjectName(QStringLiteral("prop_borderNone"));
    none->setText(QStringLiteral("无"));
    layout->addWidget(all);
    layout->addWidget(none);
    layout->addStretch();
    // "全" and "无" change the document without touching the four side buttons. Those follow when
    // the change comes back and the load function of the row runs.
    connect(all, &QToolButton::clicked, this, [this] {
        applyToObjects(QStringLiteral("修改边框"),
                       [](ReportObject &object) { object.border.sides = ReportBorder::All; });
    });
    connect(none, &QToolButton::clicked, this, [this] {
        applyToObjects(QStringLiteral("修改边框"),
                       [](ReportObject &object) { object.border.sides = ReportBorder::None; });
    });
    addRow(QStringLiteral("边框"), QStringLiteral("border"), box, [this, buttons] {
        const ReportObject *object = firstObject();
        const int sidesOn = object ? object->border.sides : 0;
        // The order must match `sides` above, since buttons and bits are paired by position.
        const int bits[] = {ReportBorder::Left, ReportBorder::Top, ReportBorder::Right,
                            ReportBorder::Bottom};
        for (int i = 0; i < 4; ++i) {
            // setChecked() emits toggled as a click does, so without the blocker showing the first
            // object's sides would switch them on or off in the whole selection.
            const QSignalBlocker block(buttons.at(i));
            buttons.at(i)->setChecked(sidesOn & bits[i]);
        }
    });
}

// ---- what is shown

void PropertyPanel::buildObjectRows()
{
    const bool single = m_document.selection().size() == 1;
    const bool text = allOfKind(ReportObjectKind::Text);
    const bool line = allOfKind(ReportObjectKind::Line);
    const bool image = allOfKind(ReportObjectKind::Image);
    const bool barcode = allOfKind(ReportObjectKind::Barcode);
    // A line may have a negative width or height, which a spin box starting at 0 would show as 0.
    // One line in the selection is enough to need the signed range.
    const Editor sizeEditor = anyLine() ? Editor::SignedNumber : Editor::Number;

    addSection(single ? DesignerCaptions::objectKind(firstObject()->kind)
                      : QStringLiteral("%1 个对象").arg(m_document.selection().size()));
    // A name belongs to one object; with several selected, the setter would give all of them the
    // same one. Blank input leaves the old name in place.
    if (single)
        addObjectRow(
            QStringLiteral("名称"), QStringLiteral("name"), Editor::Line,
            [](const ReportObject &o) { return o.name; },
            [](ReportObject &o, const QVariant &v) {
                if (!v.toString().trimmed().isEmpty())
                    o.name = v.toString().trimmed();
            });
    addObjectRow(
        QStringLiteral("左 (mm)"), QStringLiteral("x"), Editor::SignedNumber,
        [](const ReportObject &o) { return o.x; },
        [](ReportObject &o, const QVariant &v) { o.x = roundMm(v.toDouble()); });
    addObjectRow(
        QStringLiteral("上 (mm)"), QStringLiteral("y"), Editor::SignedNumber,
        [](const ReportObject &o) { return o.y; },
        [](ReportObject &o, const QVariant &v) { o.y = roundMm(v.toDouble()); });
    addObjectRow(
        QStringLiteral("宽 (mm)"), QStringLiteral("w"), sizeEditor,
        [](const ReportObject &o) { return o.w; },
        [](ReportObject &o, const QVariant &v) { o.w = roundMm(v.toDouble()); });
    addObjectRow(
        QStringLiteral("高 (mm)"), QStringLiteral("h"), sizeEditor,
        [](const ReportObject &o) { return o.h; },
        [](ReportObject &o, const QVariant &v) { o.h = roundMm(v.toDouble()); });

    if (text) {
        addSection(QStringLiteral("文本"));
        addObjectRow(
            QStringLiteral("文本/表达式"), QStringLiteral("text"), Editor::Expression,
            [](const ReportObject &o) { return o.text; },
            [](ReportObject &o, const QVariant &v) { o.text = v.toString(); });
        addObjectRow(
            QStringLiteral("字体"), QStringLiteral("fontFamily"), Editor::EditableChoice,
            [](const ReportObject &o) { return o.font.family; },
            [](ReportObject &o, const QVariant &v) {
                if (!v.toString().isEmpty())
                    o.font.family = v.toString();
            },
            fontFamilies);
        addObjectRow(
            QStringLiteral("字号 (磅)"), QStringLiteral("fontSize"), Editor::Number,
            [](const ReportObject &o) { return o.font.pointSize; },
            [](ReportObject &o, const QVariant &v) {
                // Sizes below 1 are ignored: entering 0.5 leaves the font as it was, while 10.5 is
                // stored.
                if (v.toDouble() >= 1)
                    o.font.pointSize = std::round(v.toDouble() * 100) / 100;
            });
        addObjectRow(
            QStringLiteral("粗体"), QStringLiteral("bold"), Editor::Check,
            [](const ReportObject &o) { return o.font.bold; },
            [](ReportObject &o, const QVariant &v) { o.font.bold = v.toBool(); });
        addObjectRow(
            QStringLiteral("斜体"), QStringLiteral("italic"), Editor::Check,
            [](const ReportObject &o) { return o.font.italic; },
            [](ReportObject &o, const QVariant &v) { o.font.italic = v.toBool(); });
        addObjectRow(
            QStringLiteral("下划线"), QStringLiteral("underline"), Editor::Check,
            [](const ReportObject &o) { return o.font.underline; },
            [](ReportObject &o, const QVariant &v) { o.font.underline = v.toBool(); });
        addObjectRow(
            QStringLiteral("文字颜色"), QStringLiteral("color"), Editor::Color,
            [](const ReportObject &o) { return o.color; },
            [](ReportObject &o, const QVariant &v) { o.color = v.value<QColor>(); });
        addObjectRow(
            QStringLiteral("水平对齐"), QStringLiteral("alignH"), Editor::Choice,
            [](const ReportObject &o) {
                return indexOfAlignment(o.align, horizontalAligns, Qt::AlignHorizontal_Mask);
            },
            [](ReportObject &o, const QVariant &v) {
                // Clears the horizontal bits before setting the new ones, so the vertical part
                // survives: AlignLeft | AlignVCenter with choice 2 becomes AlignRight |
                // AlignVCenter.
                o.align = (o.align & ~Qt::AlignHorizontal_Mask) | horizontalAligns[v.toInt()];
            },
            {QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
        addObjectRow(
            QStringLiteral("垂直对齐"), QStringLiteral("alignV"), Editor::Choice,
            [](const ReportObject &o) {
                return indexOfAlignment(o.align, verticalAligns, Qt::AlignVertical_Mask);
            },
            [](ReportObject &o, const QVariant &v) {
                o.align = (o.align & ~Qt::AlignVertical_Mask) | verticalAligns[v.toInt()];
            },
            {QStringLiteral("顶端"), QStringLiteral("居中"), QStringLiteral("底端")});
        addObjectRow(
            QStringLiteral("自动换行"), QStringLiteral("wrap"), Editor::Check,
            [](const ReportObject &o) { return o.wrap; },
            [](ReportObject &o, const QVariant &v) { o.wrap = v.toBool(); });
        addObjectRow(
            QStringLiteral("超出时"), QStringLiteral("overflow"), Editor::Choice,
            [](const ReportObject &o) { return int(o.overflow); },
            [](ReportObject &o, const QVariant &v) { o.overflow = ReportOverflow(v.toInt()); },
            DesignerCaptions::overflows());
        addObjectRow(
            QStringLiteral("显示格式"), QStringLiteral("format"), Editor::EditableChoice,
            [](const ReportObject &o) { return o.format; },
            [](ReportObject &o, const QVariant &v) { o.format = v.toString(); }, formats);
        addObjectRow(
            QStringLiteral("零值不显示"), QStringLiteral("hideZero"), Editor::Check,
            [](const ReportObject &o) { return o.hideZero; },
            [](ReportObject &o, const QVariant &v) { o.hideZero = v.toBool(); });
        addObjectRow(
            QStringLiteral("空值显示"), QStringLiteral("nullText"), Editor::Line,
            [](const ReportObject &o) { return o.nullText; },
            [](ReportObject &o, const QVariant &v) { o.nullText = v.toString(); });
        addObjectRow(
            QStringLiteral("内边距 (mm)"), QStringLiteral("padding"), Editor::Number,
            [](const ReportObject &o) { return o.padding; },
            [](ReportObject &o, const QVariant &v) { o.padding = roundMm(v.toDouble()); });
        addObjectRow(
            QStringLiteral("行距 (倍)"), QStringLiteral("lineSpacing"), Editor::Number,
            [](const ReportObject &o) { return o.lineSpacing; },
            [](ReportObject &o, const QVariant &v) {
                // Zero is within the spin box's range but is not accepted as a spacing, so the
                // previous factor stays.
                if (v.toDouble() > 0)
                    o.lineSpacing = roundMm(v.toDouble());
            });
    }

    if (barcode) {
        addSection(QStringLiteral("条码"));
        addObjectRow(
            QStringLiteral("条码类型"), QStringLiteral("barcodeType"), Editor::Choice,
            [](const ReportObject &o) {
                // A type missing from the list gives -1, which is raised to 0 and shows the first
                // entry. Showing it does not change the object; its type is replaced when the user
                // picks an entry.
                return std::max(0, int(barcodeTypes.indexOf(o.barcodeType)));
            },
            [](ReportObject &o, const QVariant &v) {
                o.barcodeType = barcodeTypes.value(v.toInt());
            },
            barcodeTypes);
        addObjectRow(
            QStringLiteral("条码数据"), QStringLiteral("data"), Editor::Expression,
            [](const ReportObject &o) { return o.data; },
            [](ReportObject &o, const QVariant &v) { o.data = v.toString(); });
        addObjectRow(
            QStringLiteral("显示文字"), QStringLiteral("showText"), Editor::Check,
            [](const ReportObject &o) { return o.showText; },
            [](ReportObject &o, const QVariant &v) { o.showText = v.toBool(); });
    }

    if (image) {
        addSection(QStringLiteral("图片"));
        // loadImage() puts the picture into the first selected object alone, so the button is
        // offered for a single object. The rows below it work for several images as well.
        if (single)
            addButtonRow(QStringLiteral("图片文件"), QStringLiteral("loadImage"),
                         QStringLiteral("载入图片…"), [this] { loadImage(); });
        addObjectRow(
            QStringLiteral("图片字段"), QStringLiteral("imageExpression"), Editor::Expression,
            [](const ReportObject &o) { return o.imageExpression; },
            [](ReportObject &o, const QVariant &v) { o.imageExpression = v.toString(); });
        addObjectRow(
            QStringLiteral("保持比例"), QStringLiteral("keepAspect"), Editor::Check,
            [](const ReportObject &o) { return o.keepAspect; },
            [](ReportObject &o, const QVariant &v) { o.keepAspect = v.toBool(); });
    }

    // For lines the same border fields describe the stroke itself, which is why the rows are
    // shared and just the captions differ. Sides, fill, stretching and rotation are left out when
    // all selected objects are lines.
    addSection(line ? QStringLiteral("线条") : QStringLiteral("边框与填充"));
    if (!line)
        addBorderSidesRow();
    addObjectRow(
        line ? QStringLiteral("线宽 (mm)") : QStringLiteral("边框宽度 (mm)"),
        QStringLiteral("borderWidth"), Editor::Number,
        [](const ReportObject &o) { return o.border.width; },
        [](ReportObject &o, const QVariant &v) {
            if (v.toDouble() > 0)
                o.border.width = roundMm(v.toDouble());
        });
    addObjectRow(
        QStringLiteral("线型"), QStringLiteral("borderStyle"), Editor::Choice,
        [](const ReportObject &o) {
            for (int i = 0; i < 4; ++i)
                if (penStyles[i] == o.border.style)
                    return i;
            return 0;
        },
        [](ReportObject &o, const QVariant &v) { o.border.style = penStyles[v.toInt() & 3]; },
        {QStringLiteral("实线"), QStringLiteral("虚线"), QStringLiteral("点线"),
         QStringLiteral("点划线")});
    addObjectRow(
        line ? QStringLiteral("线条颜色") : QStringLiteral("边框颜色"),
        QStringLiteral("borderColor"), Editor::Color,
        [](const ReportObject &o) { return o.border.color; },
        [](ReportObject &o, const QVariant &v) { o.border.color = v.value<QColor>(); });
    if (!line) {
        addObjectRow(
            QStringLiteral("填充色"), QStringLiteral("fill"), Editor::OptionalColor,
            [](const ReportObject &o) { return o.fill; },
            [](ReportObject &o, const QVariant &v) { o.fill = v.value<QColor>(); });
        addObjectRow(
            QStringLiteral("随带区增高"), QStringLiteral("stretchToBand"), Editor::Check,
            [](const ReportObject &o) { return o.stretchToBand; },
            [](ReportObject &o, const QVariant &v) { o.stretchToBand = v.toBool(); });
        addObjectRow(
            QStringLiteral("旋转"), QStringLiteral("rotation"), Editor::Choice,
            [](const ReportObject &o) { return (o.rotation / 90) & 3; },
            [](ReportObject &o, const QVariant &v) { o.rotation = (v.toInt() & 3) * 90; },
            {QStringLiteral("0°"), QStringLiteral("90°"), QStringLiteral("180°"),
             QStringLiteral("270°")});
    }

    addSection(QStringLiteral("打印"));
    // A condition is an expression as a whole, so the dialog is opened with `bracketed` false,
    // unlike for text, where Editor::Expression is used.
    addObjectRow(
        QStringLiteral("显示条件"), QStringLiteral("visible"), Editor::BareExpression,
        [](const ReportObject &o) { return o.visible; },
        [](ReportObject &o, const QVariant &v) { o.visible = v.toString().trimmed(); });
    addObjectRow(
        QStringLiteral("打印输出"), QStringLiteral("printable"), Editor::Check,
        [](const ReportObject &o) { return o.printable; },
        [](ReportObject &o, const QVariant &v) { o.printable = v.toBool(); });
    addObjectRow(
        QStringLiteral("锁定"), QStringLiteral("locked"), Editor::Check,
        [](const ReportObject &o) { return DesignerDocument::isLocked(o); },
        [](ReportObject &o, const QVariant &v) { DesignerDocument::setLocked(o, v.toBool()); });
}

// Adds the rows common to all bands and then those that depend on the kind. The kind is read once
// here; signature() contains it, so a change of kind brings a rebuild.
void PropertyPanel::buildBandRows()
{
    const int bandIndex = m_document.currentBand();
    const auto &bands = m_document.reportTemplate().bands;
    if (bandIndex < 0 || bandIndex >= bands.size())
        return;
    const ReportBandKind kind = bands.at(bandIndex).kind;
    addSection(QStringLiteral("带区：") + DesignerCaptions::bandKind(kind));
    addBandRow(
        QStringLiteral("名称"), QStringLiteral("bandName"), Editor::Line,
        [](const ReportBand &b) { return b.name; },
        [](ReportBand &b, const QVariant &v) { b.name = v.toString().trimmed(); });
    addBandRow(
        QStringLiteral("高度 (mm)"), QStringLiteral("bandHeight"), Editor::Number,
        [](const ReportBand &b) { return b.height; },
        [](ReportBand &b, const QVariant &v) { b.height = std::max(0.0, roundMm(v.toDouble())); });
    if (kind == ReportBandKind::Detail) {
        addBandRow(
            QStringLiteral("数据源"), QStringLiteral("bandSource"), Editor::EditableChoice,
            [](const ReportBand &b) { return b.source; },
            [](ReportBand &b, const QVariant &v) { b.source = v.toString(); },
            {QStringLiteral("从表"), QStringLiteral("主表")});
        // Row counts are held as text and edited as expressions, so they can be more than a fixed
        // number. The same goes for the number of rows to fill up to.
        addBandRow(
            QStringLiteral("每页行数"), QStringLiteral("rowsPerPage"), Editor::Expression,
            [](const ReportBand &b) { return b.rowsPerPage; },
            [](ReportBand &b, const QVariant &v) { b.rowsPerPage = v.toString().trimmed(); });
        addBandRow(
            QStringLiteral("补空行到（行数）"), QStringLiteral("fillRows"), Editor::Expression,
            [](const ReportBand &b) { return b.fillRows; },
            [](ReportBand &b, const QVariant &v) { b.fillRows = v.toString().trimmed(); });
        addBandRow(
            QStringLiteral("补空行"), QStringLiteral("bandFill"), Editor::Choice,
            [](const ReportBand &b) { return int(b.fill); },
            [](ReportBand &b, const QVariant &v) { b.fill = ReportFillMode(v.toInt()); },
            DesignerCaptions::fillModes());
        addBandRow(
            QStringLiteral("空行编号"), QStringLiteral("fillNumbering"), Editor::Choice,
            [](const ReportBand &b) { return int(b.fillNumbering); },
            [](ReportBand &b, const QVariant &v) {
                b.fillNumbering = ReportFillNumbering(v.toInt());
            },
            DesignerCaptions::fillNumberings());
    }
    if (kind == ReportBandKind::Summary)
        addBandRow(
            QStringLiteral("打印在页底"), QStringLiteral("printOnBottom"), Editor::Check,
            [](const ReportBand &b) { return b.printOnBottom; },
            [](ReportBand &b, const QVariant &v) { b.printOnBottom = v.toBool(); });
    if (kind == ReportBandKind::PageHeader || kind == ReportBandKind::PageFooter)
        addBandRow(
            QStringLiteral("打印于"), QStringLiteral("printOn"), Editor::Choice,
            [](const ReportBand &b) { return int(b.printOn); },
            [](ReportBand &b, const QVariant &v) { b.printOn = ReportPrintOn(v.toInt()); },
            DesignerCaptions::printOns());
}

void PropertyPanel::buildReportRows()
{
    addSection(QStringLiteral("报表"));
    addEditorRow(
        QStringLiteral("报表名称"), QStringLiteral("reportName"), Editor::Line,
        [this]() -> QVariant { return m_document.reportTemplate().name; },
        [this](const QVariant &v) {
            m_document.edit(QStringLiteral("修改报表名称"),
                            [&](ReportTemplate &tpl, DesignerSelection &) {
                                tpl.name = v.toString().trimmed();
                            });
        });
    auto *paper = new QLabel;
    // Paper is shown read-only and changed elsewhere. A width of 210 and a height of 297 read
    // "210.0 × 297.0 mm", with "，连续纸" added for continuous forms.
    addRow(QStringLiteral("纸张"), QStringLiteral("paper"), paper, [this, paper] {
        const ReportPage &page = m_document.reportTemplate().page;
        paper->setText(QStringLiteral("%1 × %2 mm%3")
                           .arg(page.width, 0, 'f', 1)
                           .arg(page.height, 0, 'f', 1)
                           .arg(page.continuous ? QStringLiteral("，连续纸") : QString()));
    });
    addButtonRow(QStringLiteral("页面"), QStringLiteral("pageSetup"), QStringLiteral("页面设置…"),
                 [this] { Q_EMIT pageSetupRequested(); });
}

// ---- changes

void PropertyPanel::applyToObjects(const QString &text,
                                   const std::function<void(ReportObject &)> &change)
{
    // The selection is copied, because edit() also hands its callback a selection that may be
    // changed; the loop must not depend on it. Each reference has to point to an existing band and
    // object, as the indices are used directly. All objects are changed within one edit() call.
    const DesignerSelection selection = m_document.selection();
    m_document.edit(text, [&](ReportTemplate &tpl, DesignerSelection &) {
        for (const DesignerObjectRef &ref : selection)
            change(tpl.bands[ref.band].objects[ref.object]);
    });
}

// Opens the expression dialog of a row from code by clicking its button, so it takes the same path
// as the user. Nothing happens if the key is not shown now or its row has no such button.
void PropertyPanel::editExpression(const QString &key)
{
    if (QWidget *box = editor(key))
        if (auto *more = box->findChild<QToolButton *>(QStringLiteral("prop_") + key +
                                                       QStringLiteral("_more")))
            more->click();
}

// Reads and checks everything before touching the document, so cancelling, an unreadable file or
// invalid image data leaves the template unchanged. It needs a selected object to receive the
// picture.
void PropertyPanel::loadImage()
{
    const QString path = m_prompter.openFileName(
        QStringLiteral("载入图片"), QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_prompter.ShowError(QStringLiteral("无法读取图片文件：") + file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    QImage image;
    // Decoding serves just as a check. What gets stored are the file's original bytes, so the
    // picture is not compressed a second time.
    if (!image.loadFromData(bytes)) {
        m_prompter.ShowWarning(QStringLiteral("不是有效的图片文件。"));
        return;
    }
    QString suffix = QFileInfo(path).suffix().toLower();
    // The MIME type is formed from the file extension and "jpg" is not the registered name:
    // "photo.JPG" becomes "jpg", then "jpeg", and so "image/jpeg".
    if (suffix == QLatin1String("jpg"))
        suffix = QStringLiteral("jpeg");
    const DesignerObjectRef ref = m_document.selection().value(0);
    m_document.edit(QStringLiteral("载入图片"), [&](ReportTemplate &tpl, DesignerSelection &) {
        ReportObject &object = tpl.bands[ref.band].objects[ref.object];
        QString name;
        // Takes the first free number: if "image1" exists and "image2" does not, the name is
        // "image2". The loop ends as soon as `name` is set.
        for (int n = 1; name.isEmpty(); ++n) {
            const QString candidate = QStringLiteral("image%1").arg(n);
            if (!tpl.resource(candidate))
                name = candidate;
        }
        ReportResource resource;
        resource.name = name;
        resource.mimeType = QStringLiteral("image/") + suffix;
        resource.data = bytes;
        tpl.resources.append(resource);
        object.resource = name;
        // Has to come after the object refers to the new resource, which would otherwise count as
        // unused itself. The picture shown before is dropped here if nothing else refers to it.
        DesignerDocument::dropUnusedResources(tpl);
    });
}

// ---- selection helpers

const ReportObject *PropertyPanel::firstObject() const
{
    const DesignerSelection &selection = m_document.selection();
    return selection.isEmpty() ? nullptr : m_document.object(selection.first());
}

bool PropertyPanel::allOfKind(ReportObjectKind kind) const
{
    for (const DesignerObjectRef &ref : m_document.selection()) {
        const ReportObject *object = m_document.object(ref);
        // A reference that leads to no object counts as a mismatch, so no kind-specific rows are
        // offered for it.
        if (!object || object->kind != kind)
            return false;
    }
    // An empty selection would pass the loop untouched; it must not count as being all of some
    // kind.
    return !m_document.selection().isEmpty();
}

// Unlike allOfKind(), one line among other objects is enough here, and references without an
// object are skipped.
bool PropertyPanel::anyLine() const
{
    for (const DesignerObjectRef &ref : m_document.selection())
        if (const ReportObject *object = m_document.object(ref))
            if (object->kind == ReportObjectKind::Line)
                return true;
    return false;
}
