/*
 * Dialog that loads the stored key into a text box and writes it back through Settings when saved.
 */
#pragma once

#include "TfrmBase.h"

class Prompter;
class QPlainTextEdit;
class Settings;

// "云端服务器配置": the key of the hosted server.
class TfrmYunConfig : public TfrmBase
{
    Q_OBJECT

public:
    TfrmYunConfig(Settings &settings, Prompter &prompter, QWidget *parent = nullptr);

    void save();

private:
    Settings &m_settings;
    Prompter &m_prompter;
    QPlainTextEdit *m_memKey = nullptr;
};
