#pragma once

#include "TfrmBase.h"

class QCheckBox;

// The start tip: the four steps of working with the program.
class TfrmStartTip : public TfrmBase
{
    Q_OBJECT

public:
    explicit TfrmStartTip(QWidget *parent = nullptr);
    bool dontShowAgain() const;

Q_SIGNALS:
    void manualRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCheckBox *m_dontShow = nullptr;
    QWidget *m_manualPanel = nullptr;
};
