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
// and the system parameters of SysSet.ini. Every page is loaded when the window opens and keeps
// what was typed while the user moves between pages; saving stores every page that was changed
// (and the one showing), and says so only for what was stored.
class TfrmSysSet : public TfrmBase
{
    Q_OBJECT

public:
    TfrmSysSet(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // Loads the page from its source (the database or the settings file).
    void loadPage(int index);
    // "保存(&S)": saves every changed page and the showing one, then closes the window. A refused
    // company name or a failed write keeps the window open with what was typed.
    void save();
    // The pages whose fields differ from what was loaded, by index.
    QList<int> changedPages() const;
    // "关闭(&C)" and the close box ask before changes are dropped.
    void reject() override;
    void chooseBackupDir();

    QTabWidget *pages() const { return m_pages; }

private:
    QStringList pageValues(int index) const;
    // Each returns the message of what it stored; throws AppError when nothing was stored.
    QString saveCompany();
    QString saveDecimals();
    QString saveParameters();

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
    QList<QStringList> m_loaded; // the values of each page as loaded
};
