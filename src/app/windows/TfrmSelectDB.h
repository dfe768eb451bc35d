#pragma once

#include "AccountSetService.h"
#include "TfrmBase.h"

#include <functional>

class Prompter;
class QPushButton;
class QSqlQueryModel;
class QTableView;
struct Session;
class Settings;

// "账套文件管理": the first window of every run. Lists the account sets, enters one, and in local
// mode creates and deletes them and changes their passwords.
class TfrmSelectDB : public TfrmBase
{
    Q_OBJECT

public:
    using DirectoryLookup = std::function<QString(const QString &host)>;

    TfrmSelectDB(Session &session, Settings &settings, Prompter &prompter,
                 QWidget *parent = nullptr);
    ~TfrmSelectDB() override;

    // Connects to the catalogue in the session's mode and loads the list. False when the program
    // must end (the reason has been shown).
    bool prepare();

    bool CanLogin() const { return m_canLogin; }
    QString sServerDir() const { return m_serverDir; }

    void LoadMultiDB();
    // The local catalogue; one that does not open may be rebuilt from the files of data/.
    // False when the user declined.
    bool connectLocalOrRebuild();
    void ConnToLocalFireBird();
    void ConnToNetFirebird();
    void ConnToYunFirebird();

    void enterAccountSet();
    void addAccountSet();
    void deleteAccountSet();
    void changePassword();

    QTableView *grid() const { return m_grid; }
    QSqlQueryModel *model() const { return m_model; }
    AccountSetService &service() { return m_sets; }

    // Tests replace the directory service.
    void setDirectoryLookup(DirectoryLookup lookup) { m_lookup = std::move(lookup); }

    // The connection settings window of a server mode (929 LAN, 912 cloud), where the user may
    // correct what failed for the next start; nothing for the local mode.
    static void showConfigWindow(int dbType, Settings &settings, Prompter &prompter,
                                 QWidget *parent = nullptr);

protected:
    void done(int result) override;

private:
    int currentRow() const;
    QString currentValue(int column) const;
    bool checkCurrentRow(const QString &noNameMessage);
    void closeList();

    Session &m_session;
    Settings &m_settings;
    Prompter &m_prompter;
    AccountSetService m_sets;
    QSqlQueryModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QPushButton *m_btnLogin = nullptr;
    QPushButton *m_btnAdd = nullptr;
    QPushButton *m_btnDel = nullptr;
    QPushButton *m_btnModPwd = nullptr;
    bool m_canLogin = false;
    bool m_listOpen = false;
    QString m_serverDir;
    DirectoryLookup m_lookup;
};
