#pragma once

struct FirebirdTarget;

// Creates new, empty Firebird databases (the QtSql driver cannot).
class FirebirdDatabaseFile
{
public:
    // Creates the database with 16 KB pages and UTF8 as its default character set, in SQL
    // dialect 3, and detaches from it again. An existing file is never overwritten. Throws
    // AppError("建立数据库文件失败。", the engine's message) on failure.
    static void create(const FirebirdTarget &target);
};
