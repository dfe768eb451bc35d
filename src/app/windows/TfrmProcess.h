#pragma once

#include "TfrmBase.h"

class QLabel;

// The borderless wait window shown while a long operation runs.
class TfrmProcess : public TfrmBase
{
    Q_OBJECT

public:
    explicit TfrmProcess(QWidget *parent = nullptr);

    static QString defaultText() { return QStringLiteral("正在处理，请稍后......"); }
    // Shows the window with the text (the default text when it is blank) and paints it at once.
    void beginWait(const QString &waitText = QString());
    void EndWait();
    QString text() const;

private:
    QLabel *m_label = nullptr;
};
