#pragma once

#include <QComboBox>

// A list whose value is only chosen, never typed: keys other than focus moves are swallowed.
class ChoiceComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
