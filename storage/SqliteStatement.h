#pragma once

#include <QString>

struct sqlite3_stmt;

// One prepared statement, finalized when it goes. Hot paths bind and step through get().
class SqliteStatement
{
public:
    SqliteStatement() = default;
    explicit SqliteStatement(sqlite3_stmt *stmt) : m_stmt(stmt) {}
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept : m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }
    void finalize();

    int step();
    void reset();
    void bindText(int pos, const QString &value); // a null string binds NULL
    void bindInt64(int pos, qint64 value);
    QString columnText(int col) const;            // NULL reads as a null string, text never does
    qint64 columnInt64(int col) const;

private:
    sqlite3_stmt *m_stmt = nullptr;
};
