/*
 * Puts a search strip above the paged grid and turns field, value and exact flag into a WHERE
 * clause. Both the search button and Enter in the value box run search(), which requires a chosen
 * field and calls DoSearch; searchCondition builds the text there and RefreshRecord receives it.
 * The field entries come from the virtual FillSearchFields, so they are loaded at the first show
 * and again at each opening of the list, not in the constructor.
 */
#include "TfrmBaseBaseInfoLeftManager.h"

#include "Prompter.h"
#include "SqlQuote.h"
#include "TextHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The field list: it takes no typed keys; opening it fills it afresh; Enter moves on.
class FieldComboBox : public QComboBox
{
public:
    FieldComboBox(std::function<void()> fill, std::function<void()> enter, QWidget *parent)
        : QComboBox(parent), m_fill(std::move(fill)), m_enter(std::move(enter))
    {}
    void showPopup() override
    {
        // The entries must be in place before the base class opens the list.
        m_fill();
        QComboBox::showPopup();
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Keys other than Enter and Tab are dropped, so letters and arrows cannot change the
        // chosen field.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            m_enter();
        else if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
            QComboBox::keyPressEvent(event);
    }

private:
    std::function<void()> m_fill;
    std::function<void()> m_enter;
};
} // namespace

TfrmBaseBaseInfoLeftManager::TfrmBaseBaseInfoLeftManager(Tdm &dm, Prompter &prompter,
                                                         QWidget *parent)
    : TfrmBaseBaseInfoManager(dm, prompter, parent)
{
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("pnlSearch"));
    m_strip = new QHBoxLayout(strip);
    m_strip->setContentsMargins(6, 4, 6, 4);

    // The second callback uses edtKey, which is created further down; that works because it is
    // read when Enter is pressed, not here.
    cbbField = new FieldComboBox([this] { fillFields(); }, [this] { edtKey->setFocus(); }, strip);
    cbbField->setObjectName(QStringLiteral("cbbField"));
    cbbField->setMinimumWidth(120);
    setOwnEnterAction(cbbField);
    auto *lbField = new QLabel(QStringLiteral("查询字段 "), strip);
    lbField->setBuddy(cbbField);
    edtKey = new QLineEdit(strip);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    edtKey->setMinimumWidth(180);
    setOwnEnterAction(edtKey);
    connect(edtKey, &QLineEdit::returnPressed, this, &TfrmBaseBaseInfoLeftManager::search);
    auto *lbKey = new QLabel(QStringLiteral("查询内容"), strip);
    lbKey->setBuddy(edtKey);
    cbxLike = new QCheckBox(QStringLiteral("精确查询"), strip);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    btnSearch = new QPushButton(QStringLiteral("查找(&S)"), strip);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setAutoDefault(false);
    connect(btnSearch, &QPushButton::clicked, this, &TfrmBaseBaseInfoLeftManager::search);

    m_strip->addWidget(lbField);
    m_strip->addWidget(cbbField);
    m_strip->addWidget(lbKey);
    m_strip->addWidget(edtKey);
    m_strip->addWidget(cbxLike);
    m_strip->addWidget(btnSearch);
    // Widgets appended later land after this stretch, at the right end; insertWidget in front of
    // it places them beside the search button.
    m_strip->addStretch();
    aboveGridLayout()->insertWidget(0, strip);
}

void TfrmBaseBaseInfoLeftManager::showEvent(QShowEvent *event)
{
    // The concrete list's fields are known only once it is built: fill the list on first show.
    if (cbbField->count() == 0) {
        fillFields();
        cbbField->setCurrentIndex(-1);
    }
    TfrmBaseBaseInfoManager::showEvent(event);
}

void TfrmBaseBaseInfoLeftManager::fillFields()
{
    // Read before clear(), which would lose the choice.
    const QString current = cbbField->currentText();
    cbbField->clear();
    for (const TFieldObj &f : FillSearchFields())
        cbbField->addItem(f.FChName, f.FEnName);
    // Adding to an empty box selects its first entry, so the index is set again. A caption that is
    // gone gives -1, no selection.
    cbbField->setCurrentIndex(cbbField->findText(current));
}

void TfrmBaseBaseInfoLeftManager::search()
{
    if (cbbField->currentText().trimmed().isEmpty()) {
        m_prompter.ShowInfo(QStringLiteral("请选择查询字段。"));
        cbbField->showPopup();
        return;
    }
    DoSearch(cbbField->currentData().toString().trimmed(), edtKey->text().trimmed(),
             cbxLike->isChecked());
}

std::optional<QString> TfrmBaseBaseInfoLeftManager::searchCondition(const TFieldObj &field,
                                                                    const QString &value,
                                                                    bool exact)
{
    if (value.trimmed().isEmpty())
        return QString();
    // The caption, not the column name or type, decides whether a field is searched as a date.
    if (!field.FChName.contains(QStringLiteral("日期"))) {
        // Pinyin initials are stored in capitals and typed in either case.
        if (field.FEnName.trimmed().compare(QStringLiteral("IMCode"), Qt::CaseInsensitive) == 0) {
            // Both sides are compared in capitals: typed abc becomes ABC, or %ABC% when the match
            // is not exact.
            const QString typed = value.toUpper();
            return QStringLiteral(" WHERE UPPER(") + field.FEnName + QStringLiteral(")") +
                   (exact ? QStringLiteral(" = ") + QuotedStr(typed)
                          : QStringLiteral(" LIKE ") +
                                QuotedStr(QLatin1Char('%') + typed + QLatin1Char('%')));
        }
        if (exact)
            return QStringLiteral(" WHERE ") + field.FEnName + QStringLiteral(" = ") +
                   QuotedStr(value);
        return QStringLiteral(" WHERE ") + field.FEnName + QStringLiteral(" LIKE ") +
               QuotedStr(QLatin1Char('%') + value + QLatin1Char('%'));
    }
    if (!IsValidDate(value))
        return std::nullopt;
    // BETWEEN includes both ends, so the same day twice asks for that day; the exact flag plays no
    // part for dates.
    return QStringLiteral(" WHERE ") + field.FEnName + QStringLiteral(" BETWEEN ") +
           QuotedStr(value.trimmed()) + QStringLiteral(" AND ") + QuotedStr(value.trimmed());
}

void TfrmBaseBaseInfoLeftManager::DoSearch(const QString &field, const QString &value, bool exact)
{
    // Fallback for a column that the list does not hold: the shown caption still decides about
    // date handling.
    TFieldObj chosen{field, cbbField->currentText()};
    for (const TFieldObj &f : FillSearchFields()) {
        if (f.FEnName == field)
            chosen = f;
    }
    const std::optional<QString> condition = searchCondition(chosen, value, exact);
    if (!condition) {
        m_prompter.ShowWarning(QStringLiteral("日期非法，请重新输入。格式如：2011-01-01"));
        return;
    }
    // A blank value arrives here as an empty condition, the same argument the refresh button
    // passes.
    RefreshRecord(*condition);
}
