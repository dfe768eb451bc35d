#pragma once

#include "BackupClient.h"
#include "TfrmBase.h"

#include <QDateTime>
#include <functional>

class Prompter;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class Tdm;

// "系统初始化\清除所有系统数据": empties the ticked tables one by one and shows per table whether
// it worked. A backup of the account set is taken before the first table is emptied; without it
// nothing is deleted.
class TfrmInitSys : public TfrmBase
{
    Q_OBJECT

public:
    TfrmInitSys(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // "开始清除(&Y)".
    void start();
    // "高级选项>>": the short form or the tall form with the table list.
    void toggleAdvanced();
    void applyPreset(QRadioButton *preset);

    QTreeWidget *tables() const { return lstView; }
    QString statusText() const;
    // Tests fix the time the backup is named after.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Tests point the server backup at their own companion.
    void setServicePort(quint16 port) { m_servicePort = port; }

private:
    void setAllChecked(bool checked);

    Tdm &m_dm;
    Prompter &m_prompter;
    QTreeWidget *lstView = nullptr;
    QLabel *lbStatus = nullptr;
    QPushButton *btnAdvanced = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QRadioButton *RadioButton3 = nullptr;
    QRadioButton *RadioButton4 = nullptr;
    std::function<QDateTime()> m_clock;
    quint16 m_servicePort = BackupClient::DefaultPort;
};
