/*
 * Turns a Firebird failure, from a QtSql error or a client-library status vector, into one kind, a
 * message for the user and the engine's text as detail. Both sources reduce to an SQL code, an
 * engine code and a text, and meet in the three-argument classify(), whose kind then selects the
 * text from message(). The DatabaseError constructors and fromStatus() run that path and keep the
 * kind and codes for callers that react to them. The functions share no mutable state, so they
 * need no order of calls.
 */
#include "EngineError.h"

#include <QSqlError>
#include <QStringList>

#include <ibase.h>

namespace {
// The comparison is case-sensitive, so the caller passes text already in lower case and the parts
// must be written in lower case too.
bool containsAny(const QString &lower, std::initializer_list<const char *> parts)
{
    for (const char *part : parts) {
        if (lower.contains(QLatin1String(part)))
            return true;
    }
    return false;
}

// Status codes of the engine (isc_* of ibase.h), written out so that the table reads as one.
constexpr long NetworkError = 335544721;    // isc_network_error
constexpr long NetReadError = 335544726;    // isc_net_read_err
constexpr long NetWriteError = 335544727;   // isc_net_write_err
constexpr long LostConnection = 335544741;  // isc_lost_db_connection
constexpr long AttShutdown = 335544856;     // isc_att_shutdown
constexpr long Shutdown = 335544528;        // isc_shutdown
constexpr long Deadlock = 335544336;        // isc_deadlock
constexpr long UpdateConflict = 335544451;  // isc_update_conflict
constexpr long LockConflict = 335544345;    // isc_lock_conflict
constexpr long LockTimeout = 335544510;     // isc_lock_timeout
constexpr long UniqueKey = 335544665;       // isc_unique_key_violation
constexpr long NoDuplicate = 335544349;     // isc_no_dup
constexpr long ForeignKey = 335544466;      // isc_foreign_key
constexpr long ArithExcept = 335544321;     // isc_arith_except
constexpr long StringTrunc = 335544914;     // isc_string_truncation
constexpr long ConvertError = 335544334;    // isc_convert_error
constexpr long NotValid = 335544347;        // isc_not_valid
constexpr long CheckConstraint = 335544558; // isc_check_constraint
constexpr long NotNull = 335544625;         // isc_not_valid_for
constexpr long Login = 335544472;           // isc_login
constexpr long IoError = 335544344;         // isc_io_error
constexpr long BadDb = 335544323;           // isc_bad_db_format
} // namespace

// The first matching test wins, so the order of the tests is part of the result. A code of 0
// matches none of the code tests and leaves the decision to the other code and the text.
// ServerUnreachable is not returned here: FirebirdConnection::open() puts it in place of
// ConnectionLost, since only the caller knows that it was still connecting.
EngineErrorKind EngineError::classify(int sqlCode, long engineCode, const QString &text)
{
    const QString lower = text.toLower();
    using K = EngineErrorKind;

    // The login is refused with SQL code -902 as well, but never with a network text.
    if (engineCode == Login ||
        lower.contains(QLatin1String("user name and password are not defined")))
        return K::LoginFailed;
    const bool networkText = containsAny(
        lower, {"connection lost", "connection shutdown", "error reading data from the connection",
                "error writing data to the connection", "unable to complete network request",
                "connection rejected by remote interface", "database shutdown", "network"});
    // These codes settle the matter alone, whatever the SQL code or text says.
    switch (engineCode) {
    case NetworkError:
    case NetReadError:
    case NetWriteError:
    case LostConnection:
    case AttShutdown:
    case Shutdown:
        return K::ConnectionLost;
    default:
        break;
    }
    // Words such as "network" can also occur in a name quoted by an unrelated error, so the text
    // counts only with the general code -902 or with no code at all. With -803 and a text
    // containing "network", this test fails and the next one returns UniqueViolation.
    if ((sqlCode == -902 || (sqlCode == 0 && engineCode == 0)) && networkText)
        return K::ConnectionLost;

    if (sqlCode == -803 || engineCode == UniqueKey || engineCode == NoDuplicate ||
        lower.contains(QLatin1String("primary or unique key")))
        return K::UniqueViolation;
    if (sqlCode == -913 || engineCode == Deadlock || engineCode == UpdateConflict ||
        engineCode == LockConflict || engineCode == LockTimeout ||
        containsAny(lower, {"update conflicts", "deadlock", "lock conflict", "lock time-out"}))
        return K::LockConflict;
    if (sqlCode == -530 || engineCode == ForeignKey || lower.contains(QLatin1String("foreign key")))
        return K::ForeignKeyViolation;
    // Must stay ahead of the overflow test: the engine reports a text that is too long under its
    // general arithmetic error. For engine code 335544321 with "string right truncation" in the
    // text, this line returns StringTooLong; the next test would make it NumericOverflow.
    if (engineCode == StringTrunc || lower.contains(QLatin1String("string right truncation")))
        return K::StringTooLong;
    if (sqlCode == -802 || sqlCode == -303 || engineCode == ArithExcept ||
        containsAny(lower, {"numeric overflow", "arithmetic exception", "integer overflow",
                            "numeric value is out of range"}))
        return K::NumericOverflow;
    if (sqlCode == -413 || sqlCode == -625 || engineCode == ConvertError ||
        engineCode == NotValid || engineCode == CheckConstraint || engineCode == NotNull ||
        containsAny(lower, {"conversion error", "validation error", "check constraint"}))
        return K::InvalidValue;
    if (engineCode == IoError || engineCode == BadDb ||
        containsAny(lower, {"i/o error", "not a valid database", "file is not a valid"}))
        return K::DatabaseUnavailable;
    return K::Other;
}

EngineErrorKind EngineError::classify(const QSqlError &error)
{
    // Both texts are searched because either may hold the telling words; the space keeps the end
    // of one from running into the start of the other.
    return classify(sqlCode(error), engineCode(error),
                    error.databaseText() + QLatin1Char(' ') + error.driverText());
}

QString EngineError::message(EngineErrorKind kind)
{
    using K = EngineErrorKind;
    switch (kind) {
    case K::ConnectionLost:
        return QStringLiteral("与数据库服务器的连接已断开，请检查网络后重试。");
    case K::LockConflict:
        return QStringLiteral("数据正被其他工作站修改，请稍后再试。");
    case K::UniqueViolation:
        return QStringLiteral("数据重复，已经存在相同的记录。");
    case K::ForeignKeyViolation:
        return QStringLiteral("数据正被其他记录引用，或引用的记录不存在。");
    case K::NumericOverflow:
        return QStringLiteral("数值超出范围。");
    case K::StringTooLong:
        return QStringLiteral("文字太长，超出了允许的长度。");
    case K::InvalidValue:
        return QStringLiteral("数据无效或缺少必须填写的内容。");
    case K::LoginFailed:
        return QStringLiteral("数据库服务器不接受用户名或密码，请在服务器配置中核对。");
    case K::ServerUnreachable:
        return QStringLiteral(
            "无法连接到数据库服务器：服务器没有启动，或者地址、端口不对，或者网络不通。");
    case K::DatabaseUnavailable:
        return QStringLiteral(
            "无法读写账套数据库文件：文件不存在、已损坏或没有读写权限，或者磁盘已满。");
    case K::Other:
        break;
    }
    // Reached for Other. With no default label above, a compiler that checks switches over enums
    // can point out a kind that has no message.
    return QStringLiteral("数据库操作失败。");
}

QString EngineError::text(const QSqlError &error)
{
    // The driver joins the lines of the engine's status vector with " - "; some of them are
    // empty, and a failed connect may have only the driver's own text.
    const QString source =
        error.databaseText().trimmed().isEmpty() ? error.driverText() : error.databaseText();
    QStringList parts;
    // Splitting "a -  - b" gives "a", "" and "b", which are joined again as "a - b".
    for (const QString &part : source.split(QStringLiteral(" - "))) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts << trimmed;
    }
    return parts.join(QStringLiteral(" - "));
}

QString EngineError::statusText(const std::intptr_t *status)
{
    // The header uses std::intptr_t so that it needs no ibase.h; the cast below relies on both
    // element types having the same size.
    static_assert(sizeof(ISC_STATUS) == sizeof(std::intptr_t), "status vector element");
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS *vector = reinterpret_cast<const ISC_STATUS *>(status);
    // Each call writes one line into the buffer and moves the local pointer on, returning 0 at the
    // end. The buffer is reused, so each line is copied into a QString first.
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0) {
        const QString line = QString::fromUtf8(buffer).trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    return lines.join(QStringLiteral(" - "));
}

int EngineError::sqlCode(const QSqlError &error)
{
    // QIBASE puts the SQL code into the native code (negative); newer drivers the status code.
    bool ok = false;
    const qint64 code = error.nativeErrorCode().toLongLong(&ok);
    // A native code of -803 gives -803 here and 0 from engineCode(); 335544665 gives 0 here and
    // itself there. Text that is not a number gives 0 in both. The lower bound also keeps the
    // value within int.
    return ok && code < 0 && code > -10000 ? int(code) : 0;
}

long EngineError::engineCode(const QSqlError &error)
{
    bool ok = false;
    const qint64 code = error.nativeErrorCode().toLongLong(&ok);
    return ok && code > 100000 ? long(code) : 0;
}

DatabaseError::DatabaseError(EngineErrorKind kind, const QString &engineText, int sqlCode,
                             long engineCode)
    : DatabaseError(kind, EngineError::message(kind), engineText, sqlCode, engineCode)
{}

DatabaseError::DatabaseError(EngineErrorKind kind, const QString &message, const QString &detail,
                             int sqlCode, long engineCode)
    : AppError(message, detail), m_kind(kind), m_sqlCode(sqlCode), m_engineCode(engineCode)
{}

DatabaseError::DatabaseError(const QSqlError &error)
    : DatabaseError(EngineError::classify(error), EngineError::text(error),
                    EngineError::sqlCode(error), EngineError::engineCode(error))
{}

// The vector must hold a failure. Unlike a QtSql error, it can supply both codes at once. The text
// is copied out, so the vector may be reused afterwards.
DatabaseError DatabaseError::fromStatus(const std::intptr_t *status)
{
    const ISC_STATUS *vector = reinterpret_cast<const ISC_STATUS *>(status);
    const QString text = EngineError::statusText(status);
    const int sqlCode = int(isc_sqlcode(vector));
    // Element 0 is the tag of the first argument; element 1 is the primary error code.
    const long engineCode = long(vector[1]);
    return DatabaseError(EngineError::classify(sqlCode, engineCode, text), text, sqlCode,
                         engineCode);
}
