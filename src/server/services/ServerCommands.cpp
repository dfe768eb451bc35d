/*
 * Turns one command line into calls on the account sets and a report in Chinese, with the outcome
 * as the exit code. run parses the options and sends "serve" off on its own path; for the other
 * commands it reads the configuration and builds one ServerAccountSets, which the chosen branch
 * uses. A branch checks its argument count first, refuses by throwing AppError, and the single
 * catch at the end prints that text and returns 1. Reports go to m_out, warnings and errors to
 * m_err. serve does its housekeeping, starts the exchange and then stays in the Qt event loop.
 */
#include "ServerCommands.h"

#include "AppError.h"
#include "ExchangeServer.h"
#include "ServerAccountSets.h"
#include "ServerConfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

// Both streams are kept as references and must outlive this object; only the callback is moved in.
ServerCommands::ServerCommands(QTextStream &out, QTextStream &err, Ask ask)
    : m_out(out), m_err(err), m_ask(std::move(ask))
{}

// The text is fixed: a command or option added to run has to be added here by hand. It goes to
// m_out for --help and to m_err after wrong usage.
QString ServerCommands::usage()
{
    return QStringLiteral(
        "用法：qcsale-server [--config 配置文件] 命令 [参数]\n"
        "  serve                         提供端口 9290 的数据文件夹、备份和下载服务（默认命令）\n"
        "  init [--hosted]               在数据文件夹中建立账套模板和账套管理文件\n"
        "  list                          列出服务器上的账套\n"
        "  create 账套名称 [--note 说明] [--customer 客户编号]\n"
        "                                从模板建立新账套（询问密码，直接回车使用默认密码）\n"
        "  delete 账套名称 [--yes]       删除账套（先备份；有工作站连接时拒绝）\n"
        "  backup 账套名称               把账套备份到服务器的备份文件夹（.fbz）\n"
        "  restore 账套名称 备份文件.fbz [--customer 客户编号]\n"
        "                                用备份文件恢复账套（原账套先备份）\n"
        "  passwd 账套名称               修改账套密码\n"
        "  add-customer --host 主机 [--name 名称]\n"
        "                                登记云端客户，建立它自己的数据库用户，显示它的密匙\n"
        "  customers                     列出云端客户\n"
        "  customer-key 客户编号 --host 主机\n"
        "                                为云端客户生成新密匙（旧密匙随即失效）\n"
        "配置文件默认为 /etc/qcsale/qcsale-server.ini。\n");
}

// A null return has two meanings, told apart by *mismatch: false when the input ended at the first
// prompt, true when the two answers differ. Callers therefore look at the flag before the text.
QString ServerCommands::askPassword(const QString &prompt, bool twice, bool *mismatch)
{
    *mismatch = false;
    const QString first = m_ask(prompt, true);
    if (first.isNull() || !twice)
        return first;
    const QString second = m_ask(QStringLiteral("请再次输入新密码："), true);
    // Compared without surrounding blanks because the callers trim the password before using it:
    // "abc " and "abc" agree. Input ending at the second prompt counts as an empty answer, so it
    // is a mismatch unless the first answer was blank too.
    if (second.trimmed() != first.trimmed()) {
        *mismatch = true;
        return QString();
    }
    return first;
}

// An option that the chosen command does not use is accepted and ignored, except that the value of
// --customer is checked whatever the command.
int ServerCommands::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Options may follow the names, as in "create A --note B". Taken as positional arguments,
    // those would make four entries and fail the count for create.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption config(QStringLiteral("config"), QString(), QStringLiteral("file"),
                                    defaultConfigPath());
    const QCommandLineOption hosted(QStringLiteral("hosted"));
    const QCommandLineOption note(QStringLiteral("note"), QString(), QStringLiteral("text"));
    const QCommandLineOption customer(QStringLiteral("customer"), QString(), QStringLiteral("id"));
    const QCommandLineOption name(QStringLiteral("name"), QString(), QStringLiteral("text"));
    const QCommandLineOption yes(QStringLiteral("yes"));
    const QCommandLineOption host(QStringLiteral("host"), QString(), QStringLiteral("name"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({config, hosted, note, customer, name, yes, host, help});
    // parse() skips the first entry as the program name, which the arguments come without, so one
    // is put in front. Unlike process(), it returns on an error, so the exit code stays in this
    // method's hands.
    if (!parser.parse(QStringList{QStringLiteral("qcsale-server")} + arguments)) {
        m_err << parser.errorText() << '\n' << usage();
        return 2;
    }
    // Answered before the configuration is read, so help works without a configuration file.
    if (parser.isSet(help)) {
        m_out << usage();
        return 0;
    }
    const QStringList args = parser.positionalArguments();
    const QString command = args.isEmpty() ? QStringLiteral("serve") : args.first();
    const QString configPath = parser.value(config);
    // 0 stands for "no customer", which is why an explicit "--customer 0" is refused below along
    // with negative numbers and text.
    int customerId = 0;
    if (parser.isSet(customer)) {
        bool ok = false;
        customerId = parser.value(customer).trimmed().toInt(&ok);
        if (!ok || customerId <= 0) {
            m_err << QStringLiteral("客户编号应为正整数：%1\n").arg(parser.value(customer));
            return 2;
        }
    }
    // args also holds the command itself, hence the + 1: "restore A b.fbz" has three entries and
    // passes needs(2). On a wrong count the usage is already printed, and the branch has only to
    // return 2.
    auto needs = [&](int count) {
        if (args.size() == count + 1)
            return true;
        m_err << usage();
        return false;
    };

    try {
        // Handled before the configuration is read below, since serve() reads it and gives the
        // permission warning itself; otherwise the warning would appear twice.
        if (command == QLatin1String("serve")) {
            if (args.size() > 1) {
                m_err << usage();
                return 2;
            }
            return serve(configPath);
        }

        const ServerConfig cfg = ServerConfig::read(configPath);
        if (ServerConfig::readableByOthers(configPath))
            m_err << QStringLiteral("警告：配置文件 %1 含有数据库密码，应只允许其所有者读取"
                                    "（chmod 600）。\n")
                         .arg(configPath);
        ServerAccountSets sets(cfg);

        if (command == QLatin1String("init")) {
            if (!needs(0))
                return 2;
            sets.init(parser.isSet(hosted));
            m_out << QStringLiteral("数据文件夹已准备好：%1\n").arg(cfg.dataDir);
            return 0;
        }
        if (command == QLatin1String("list")) {
            if (!needs(0))
                return 2;
            const QList<ServerAccountSets::Entry> entries = sets.list();
            if (entries.isEmpty()) {
                m_out << QStringLiteral("服务器上还没有账套。\n");
                return 0;
            }
            m_out << QStringLiteral("账套名称\t建立日期\t账套说明\t文件\n");
            for (const ServerAccountSets::Entry &e : entries) {
                // Being listed does not prove that the database file is there, so the last column
                // comes from an exists call for each row.
                m_out << e.name << '\t' << e.date.toString(QStringLiteral("yyyy-MM-dd")) << '\t'
                      << e.note << '\t'
                      << (sets.exists(e.name) ? QStringLiteral("正常")
                                              : QStringLiteral("文件不存在"));
                // Added only for a set that belongs to a customer, so such a row has five columns
                // under a header of four.
                if (e.customerId > 0)
                    m_out << QStringLiteral("\t客户 %1").arg(e.customerId);
                m_out << '\n';
            }
            return 0;
        }
        if (command == QLatin1String("create")) {
            if (!needs(1))
                return 2;
            const QString setName = args.at(1).trimmed();
            // The name is checked before the prompt, so nobody types a password twice for a name
            // that is then refused.
            const QString problem = ServerAccountSets::nameProblem(setName);
            if (!problem.isEmpty())
                throw AppError(problem);
            bool mismatch = false;
            QString password = askPassword(
                QStringLiteral("请输入新账套的密码（直接回车使用默认密码）："), true, &mismatch);
            if (mismatch)
                throw AppError(QStringLiteral("两次输入的新密码不一样，请重新输入。"));
            // A bare Enter, blanks only and the end of input all count as "none given" here and
            // take the configured default.
            if (password.trimmed().isEmpty())
                password = cfg.defaultPassword;
            sets.create(setName, parser.value(note).trimmed(), password.trimmed(), customerId);
            m_out << QStringLiteral("建立账套成功：%1\n").arg(setName);
            return 0;
        }
        if (command == QLatin1String("delete")) {
            if (!needs(1))
                return 2;
            const QString setName = args.at(1).trimmed();
            if (!sets.exists(setName))
                throw AppError(QStringLiteral("当前选中的账套文件不存在，删除失败。"));
            if (!parser.isSet(yes)) {
                const QString answer =
                    m_ask(QStringLiteral("是否真的要删除账套 [ %1 ]？输入 yes 确认：").arg(setName),
                          false);
                // " YES " confirms, "y" does not. At the end of input the null answer trims to an
                // empty text and cancels. Cancelling returns 1, so a script can tell it from a
                // deletion.
                if (answer.trimmed().compare(QLatin1String("yes"), Qt::CaseInsensitive) != 0) {
                    m_out << QStringLiteral("没有删除账套。\n");
                    return 1;
                }
            }
            const QString kept = sets.remove(setName);
            m_out << QStringLiteral("账套 [%1] 已删除，删除前的备份：%2\n").arg(setName, kept);
            return 0;
        }
        if (command == QLatin1String("backup")) {
            if (!needs(1))
                return 2;
            const QString setName = args.at(1).trimmed();
            m_out << QStringLiteral("账套 [%1] 已备份至：%2\n").arg(setName, sets.backup(setName));
            return 0;
        }
        if (command == QLatin1String("restore")) {
            if (!needs(2))
                return 2;
            const QString setName = args.at(1).trimmed();
            // Taken as typed, unlike the set name, because blanks can be part of a path. A
            // relative path is looked up from the current directory.
            const QString &file = args.at(2);
            if (!QFileInfo(file).isFile())
                throw AppError(QStringLiteral("源文件不存在。"));
            const QString kept = sets.restore(setName, file, cfg.defaultPassword, customerId);
            // No line break yet: the sentence about the earlier backup may follow on the same
            // line, and the '\n' after it ends both cases. An empty `kept` means there is no such
            // backup to name.
            m_out << QStringLiteral("账套 [%1] 恢复成功，请重新启动各工作站的软件。").arg(setName);
            if (!kept.isEmpty())
                m_out << QStringLiteral("恢复前的账套已备份至：%1").arg(kept);
            m_out << '\n';
            return 0;
        }
        if (command == QLatin1String("passwd")) {
            if (!needs(1))
                return 2;
            const QString setName = args.at(1).trimmed();
            if (!sets.exists(setName))
                throw AppError(QStringLiteral("当前选中的账套文件不存在。"));
            bool mismatch = false;
            const QString password = askPassword(QStringLiteral("请输入新密码："), true, &mismatch);
            if (mismatch)
                throw AppError(QStringLiteral("两次输入的新密码不一样，请重新输入。"));
            // Unlike create, the end of input is refused here. An empty but non-null answer passes
            // this test and goes on to changePassword.
            if (password.isNull())
                throw AppError(QStringLiteral("没有输入新密码。"));
            sets.changePassword(setName, password.trimmed());
            m_out << QStringLiteral("该账套的新密码修改成功，请记住新密码。\n");
            return 0;
        }
        if (command == QLatin1String("add-customer")) {
            // The key is made here, with a password of its own; one typed by the operator would
            // be whatever the operator chose, in the past the server's SYSDBA password.
            if (args.size() == 2) {
                // A single extra argument is taken for a typed key and gets this explanation;
                // other wrong counts fall through to needs(0) and the general usage.
                m_err << QStringLiteral("密匙由服务器生成，不再由命令行给出：请用 add-customer "
                                        "--host 主机 [--name 名称]。\n");
                return 2;
            }
            if (!needs(0))
                return 2;
            const ServerAccountSets::Customer c =
                sets.addCustomer(parser.value(name).trimmed(), parser.value(host));
            printCustomer(c);
            return 0;
        }
        if (command == QLatin1String("customers")) {
            if (!needs(0))
                return 2;
            const QList<ServerAccountSets::CustomerEntry> entries = sets.customers();
            if (entries.isEmpty()) {
                m_out << QStringLiteral("还没有云端客户。\n");
                return 0;
            }
            m_out << QStringLiteral("客户编号\t名称\t数据库用户\t账套数\n");
            // An empty user marks a customer still on the old kind of key, so the column asks for
            // a new one instead of staying blank.
            for (const ServerAccountSets::CustomerEntry &e : entries)
                m_out << e.id << '\t' << e.name << '\t'
                      << (e.user.isEmpty() ? QStringLiteral("（旧密匙，请生成新密匙）") : e.user)
                      << '\t' << e.sets << '\n';
            return 0;
        }
        if (command == QLatin1String("customer-key")) {
            if (!needs(1))
                return 2;
            bool ok = false;
            // toInt accepts the text only as a whole: "12x" clears ok, while "-3" converts and is
            // stopped by the range test. Being thrown, this error exits with 1, whereas a bad
            // --customer value exits with 2.
            const int id = args.at(1).trimmed().toInt(&ok);
            if (!ok || id <= 0)
                throw AppError(QStringLiteral("客户编号应为正整数：%1").arg(args.at(1)));
            printCustomer(sets.renewCustomerKey(id, parser.value(host)));
            return 0;
        }
        // Reached after the configuration was read, so with a missing file even a misspelt command
        // reports the file first.
        m_err << QStringLiteral("未知的命令：%1\n").arg(command) << usage();
        return 2;
    } catch (const AppError &e) {
        // Only AppError is turned into a message and exit code 1; other exceptions pass through to
        // the caller.
        m_err << e.fullText() << '\n';
        return 1;
    }
}

// The two-text arg call fills %2 and %3 in one pass, so a "%3" inside the user name would not be
// replaced by the key.
void ServerCommands::printCustomer(const ServerAccountSets::Customer &c)
{
    // The key is shown this once, for the operator to hand to the customer; the server keeps
    // only its digest and the secret of the exchange.
    m_out << QStringLiteral("云端客户编号：%1\n数据库用户：%2\n云端身份验证密匙（请妥善交给客户，"
                            "服务器不保存密匙）：\n%3\n")
                 .arg(c.id)
                 .arg(c.user, c.key);
}

// An AppError leaving this method is reported by run's catch, so a configuration that cannot be
// read exits with 1 before anything is started.
int ServerCommands::serve(const QString &configPath)
{
    const ServerConfig cfg = ServerConfig::read(configPath);
    if (ServerConfig::readableByOthers(configPath))
        m_err << QStringLiteral("警告：配置文件 %1 含有数据库密码，应只允许其所有者读取"
                                "（chmod 600）。\n")
                     .arg(configPath);
    {
        // The block destroys this object before the exchange is built. The catalogue upgrade comes
        // first, and its failure is only a warning, so the cleanup and the start still go ahead.
        ServerAccountSets sets(cfg);
        try {
            // Catalogues made by earlier versions get the hosted customers' columns, which the
            // exchange reads.
            sets.upgradeCatalogue();
        } catch (const AppError &e) {
            m_err << QStringLiteral("警告：无法检查账套管理文件：") << e.fullText() << '\n';
        }
        // Done before server.start(), while no request to this process can be making temporary
        // files that the cleanup would take for leftovers.
        const QStringList removed = sets.removeLeftovers();
        if (!removed.isEmpty())
            m_out << QStringLiteral("已删除上次中断时留下的 %1 个临时文件。\n").arg(removed.size());
    }
    // Lives on this stack frame for as long as exec() runs and is destroyed when the loop has
    // ended, before the exit code reaches run's caller.
    ExchangeServer server(cfg);
    server.start();
    QStringList where;
    for (const QHostAddress &a : server.listeningAddresses())
        where << a.toString();
    m_out << QStringLiteral("qcsale-server 已启动，端口 %1，地址 %2，数据文件夹 %3\n")
                 .arg(server.port())
                 .arg(where.join(QStringLiteral(", ")), cfg.dataDir);
    // exec() blocks until shutdown, so without the flush the start message could sit in the
    // stream's buffer all that time.
    m_out.flush();
    return QCoreApplication::exec();
}
