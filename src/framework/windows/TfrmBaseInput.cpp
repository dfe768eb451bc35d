/*
 * Builds the skeleton of an entry dialog: a form with the code field as its first row and a row of
 * buttons under it. The constructor makes the form layout before its first addField call and the
 * button row after the three standard buttons, so a derived constructor can use the add helpers as
 * soon as this one has run.
 */
#include "TfrmBaseInput.h"

#include "CommandShortcut.h"
#include "FieldLengths.h"
#include "InputMethodPolicy.h"
#include "InputMethods.h"
#include "Session.h"
#include "Tdm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmBaseInput::TfrmBaseInput(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_prompter(prompter)
{
    m_fields = new QFormLayout;
    m_fields->setLabelAlignment(Qt::AlignRight);
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setMaxLength(FieldLengths::Code);
    lbCode = addField(QStringLiteral("编码"), edtCode);

    btnAdd = addButton(QStringLiteral("btnAdd"), QStringLiteral("新增(&A)"));
    btnSave = addButton(QStringLiteral("btnSave"), QStringLiteral("保存(&S)"));
    btnClose = addButton(QStringLiteral("btnClose"), QStringLiteral("关闭(&C)"));
    // This constructor connects btnClose alone; btnAdd starts out disabled.
    btnAdd->setEnabled(false);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    InputMethodPolicy::latinOnly(edtCode);
    CommandShortcut::bind(this, btnAdd, QKeySequence(Qt::CTRL | Qt::Key_N));
    CommandShortcut::bind(this, btnSave, QKeySequence(Qt::CTRL | Qt::Key_S));
    // Esc is the dialog's own.
    btnClose->setToolTip(QStringLiteral("关闭 (Esc)"));
    CommandShortcut::bindHelp(this);

    m_buttons = new QHBoxLayout;
    m_buttons->addStretch();
    m_buttons->addWidget(btnAdd);
    m_buttons->addWidget(btnSave);
    m_buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_fields);
    layout->addSpacing(10);
    layout->addLayout(m_buttons);
    // The dialog follows its size hint, so rows added later enlarge it and the user cannot resize
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    InputMethods::applyTo(this, dm.session().IME);
}

QLabel *TfrmBaseInput::addField(const QString &caption, QWidget *field)
{
    auto *label = new QLabel(caption, this);
    label->setBuddy(field);
    m_fields->addRow(label, field);
    return label;
}

void TfrmBaseInput::addExtraButton(QPushButton *button)
{
    // Index 0 holds the stretch, so the button goes leftmost: adding X and then Y gives Y, X,
    // btnAdd.
    m_buttons->insertWidget(1, button);
}

void TfrmBaseInput::addButtonBeforeClose(QPushButton *button)
{
    // The index is looked up on each call, so X and then Y stay in that order before btnClose.
    m_buttons->insertWidget(m_buttons->indexOf(btnClose), button);
}
