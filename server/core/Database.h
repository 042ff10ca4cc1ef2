// A thin layer over the SQLite C API: one connection, prepared statements with bound
// parameters, and one transaction per service operation.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace orvela::server {

class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const std::string &what, bool noSpace = false)
        : std::runtime_error(what), m_noSpace(noSpace)
    {
    }
    // The disk (or the file size limit) is full: the client is told so, not "internal error".
    bool noSpace() const { return m_noSpace; }

private:
    bool m_noSpace;
};

class Statement;

class Database
{
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens (and creates) the file with mode 0600, refuses a schema newer than this service's
    // before writing anything, switches to WAL and brings the schema up to date.
    void open(const QString &path);
    // An existing file as it is: no schema work, no change of journal (a backup's snapshot).
    void openExisting(const QString &path);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    void exec(const QString &sql); // trusted SQL of our own only
    Statement prepare(const QString &sql);
    sqlite3 *handle() const { return m_db; }
    QString lastError() const;

    // Online copy of the whole database to another file, consistent even while others write.
    void backupTo(const QString &path);

private:
    friend class Statement;
    // A statement done with, reset for its next use under the same text.
    void recycle(const QByteArray &sql, sqlite3_stmt *st);

    sqlite3 *m_db = nullptr;
    // Prepared statements kept for their next use, by their text: parsing the same SQL on
    // every call cost more than running it. One per text; one in use is not here.
    QHash<QByteArray, sqlite3_stmt *> m_idle;
};

class Statement
{
public:
    Statement(Database &db, sqlite3_stmt *st, QByteArray sql = {})
        : m_db(&db), m_st(st), m_sql(std::move(sql))
    {
    }
    Statement(Statement &&o) noexcept
        : m_db(o.m_db), m_st(o.m_st), m_sql(std::move(o.m_sql)), m_next(o.m_next)
    {
        o.m_st = nullptr;
    }
    ~Statement();

    // Binds values in order: QString text, integers, doubles; a null QVariant binds NULL.
    Statement &bind(const QVariant &value);
    Statement &bind(const QString &value) { return bind(QVariant(value)); }
    Statement &bind(const char *value) { return bind(QVariant(QString::fromUtf8(value))); }
    Statement &bind(qint64 value) { return bind(QVariant(value)); }
    Statement &bind(int value) { return bind(QVariant(qint64(value))); }

    bool step(); // true while a row is available
    void run();  // steps to the end
    int columnCount() const;
    QString columnName(int i) const;
    QVariant value(int i) const;
    QString text(int i) const;
    qint64 integer(int i) const;
    bool isNull(int i) const;
    int changes() const;

private:
    Database *m_db;
    sqlite3_stmt *m_st;
    QByteArray m_sql; // its text, under which it is kept for the next use
    int m_next = 1;
};

// BEGIN IMMEDIATE for writers (no lock upgrade deadlocks), plain BEGIN for readers; rolls
// back unless committed.
class Transaction
{
public:
    enum Mode
    {
        Read,
        Write
    };
    Transaction(Database &db, Mode mode);
    ~Transaction();
    void commit();

private:
    Database &m_db;
    bool m_open = true;
};

} // namespace orvela::server
