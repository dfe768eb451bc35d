#pragma once

#include "TfrmBase.h"

#include <QHash>

class Prompter;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class Tdm;

// "系统设置": the company information (ZlCompany), the decimals of prices, quantities and amounts,
// and the system parameters of SysSet.ini. Saving acts on the page that is showing.
class TfrmSysSet : public TfrmBase
{
    Q_OBJECT

public:
    TfrmSysSet(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // Loads the page from its source (the database or the settings file).
    void loadPage(int index);
    // "保存(&S)": saves the showing page and closes the window (not after a refused company
    // name).
    void save();
    void chooseBackupDir();

    QTabWidget *pages() const { return m_pages; }

private:
    bool saveCompany();
    void saveDecimals();
    void saveParameters();

    Tdm &m_dm;
    Prompter &m_prompter;
    QTabWidget *m_pages = nullptr;
    QHash<QString, QLineEdit *> m_company;
    QComboBox *cbbPrice = nullptr;
    QComboBox *cbbCnt = nullptr;
    QComboBox *cbbMoney = nullptr;
    QHash<QString, QCheckBox *> m_checks; // by settings key
    QComboBox *cbbFontSize = nullptr;
    QComboBox *cbbIme = nullptr;
    QLineEdit *edtAutoDir = nullptr;
    QRadioButton *btnSXPrice1 = nullptr;
    QRadioButton *btnSXPrice2 = nullptr;
    QRadioButton *btnSXPrice3 = nullptr;
};
