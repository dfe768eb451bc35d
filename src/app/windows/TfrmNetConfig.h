/*
 * Declares the server settings dialog, which edits a Settings object owned by the caller and can
 * fold away its database fields.
 */
#pragma once

#include "TfrmBase.h"

class Prompter;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class Settings;

// "服务器配置程序": the database server on the local network.
class TfrmNetConfig : public TfrmBase
{
    Q_OBJECT

public:
    TfrmNetConfig(Settings &settings, Prompter &prompter, QWidget *parent = nullptr);

    void save();
    void toggleMore();
    bool extended() const { return m_extended; }

private:
    void setExtended(bool on);

    Settings &m_settings;
    Prompter &m_prompter;
    QLineEdit *m_edtServer = nullptr;
    QLineEdit *m_edtUser = nullptr;
    QLineEdit *m_edtPort = nullptr;
    QLineEdit *m_edtPwd = nullptr;
    QRadioButton *m_rbLan = nullptr;
    QWidget *m_more = nullptr;
    QPushButton *m_btnMore = nullptr;
    // Kept apart from the group's visibility, because a child widget counts as invisible until its
    // window is shown.
    bool m_extended = false;
};
