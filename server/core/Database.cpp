/*
 * Wraps one SQLite connection. Database opens and configures it, runs its own SQL and keeps
 * prepared statements for reuse. Statement binds, steps and reads one prepared statement and hands
 * it back to its Database from its destructor. Transaction brackets work in BEGIN and COMMIT, or
 * ROLLBACK when not committed. Statements are cached by UTF-8 text in m_idle: prepare takes one
 * out, recycle puts it back and close finalizes what is idle. Failures are thrown as
 * DatabaseError, flagged when the primary code is SQLITE_FULL.
 */
#include "Database.h"
#include "Migrations.h"

#include <QFile>
#include <sqlite3.h>
#include <sys/stat.h>

namespace orvela::server {

namespace {
[[noreturn]] void raise(sqlite3 *db, const QString &what)
{
    // Extended result codes are switched on at open, so the low byte is taken to get the primary
    // code compared with SQLITE_FULL.
    const int code = db ? sqlite3_errcode(db) & 0xFF : SQLITE_ERROR;
    throw DatabaseError(QString("%1: %2")
                            .arg(what, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString("sem ligação"))
                            .toStdString(),
                        code == SQLITE_FULL);
}

// SQLite creates the database with 0644 and gives its journal files the database's mode, so
// setting the database at once covers them; files left by an older version are set too.
void makeOwnerOnly(const QString &path)
{
    // chmod on a suffix file that does not exist simply fails, and the result is ignored.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        ::chmod(QFile::encodeName(path + QLatin1String(suffix)).constData(), 0600);
}
} // namespace

Database::~Database()
{
    close();
}

void Database::open(const QString &path)
{
    close();
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // sqlite3_open_v2 can hand back a handle even when it fails, so close releases it before the
    // throw.
    if (rc != SQLITE_OK) {
        const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString("sem memória");
        close();
        throw DatabaseError(QString("Não foi possível abrir %1: %2").arg(path, msg).toStdString());
    }
    makeOwnerOnly(path);
    // A statement waits up to 15 seconds for another connection's lock before failing as busy.
    sqlite3_busy_timeout(m_db, 15000);
    sqlite3_extended_result_codes(m_db, 1);
    try {
        // Before the journal mode, which writes to the file.
        refuseNewerSchema(*this, path);
    } catch (...) {
        // Closing on failure leaves the object not open rather than half set up.
        close();
        throw;
    }
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    exec("PRAGMA foreign_keys=ON");
    exec("PRAGMA trusted_schema=OFF");
    // Schema migration runs last, once WAL and foreign keys are in force.
    migrate(*this);
}

void Database::openExisting(const QString &path)
{
    close();
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString("sem memória");
        close();
        throw DatabaseError(QString("Não foi possível abrir %1: %2").arg(path, msg).toStdString());
    }
    sqlite3_busy_timeout(m_db, 15000);
    sqlite3_extended_result_codes(m_db, 1);
}

void Database::close()
{
    // Idle statements are finalized before the connection. sqlite3_close_v2 defers the real close
    // while any statement still in use is unfinalized.
    for (sqlite3_stmt *st : std::as_const(m_idle))
        sqlite3_finalize(st);
    m_idle.clear();
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void Database::exec(const QString &sql)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString("erro");
        sqlite3_free(err);
        throw DatabaseError(msg.toStdString(), (rc & 0xFF) == SQLITE_FULL);
    }
}

Statement Database::prepare(const QString &sql)
{
    QByteArray utf8 = sql.toUtf8();
    // A cached statement leaves m_idle while in use, so preparing the same text meanwhile prepares
    // a second one.
    if (const auto idle = m_idle.find(utf8); idle != m_idle.end()) {
        sqlite3_stmt *st = idle.value();
        m_idle.erase(idle);
        return Statement(*this, st, std::move(utf8));
    }
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK)
        raise(m_db, "prepare");
    return Statement(*this, st, std::move(utf8));
}

void Database::recycle(const QByteArray &sql, sqlite3_stmt *st)
{
    // Texts made from a request's data (a table's columns) are few, but not bounded by the code.
    constexpr qsizetype kMaxIdle = 256;
    sqlite3_reset(st); // its error, if any, was raised when it happened
    sqlite3_clear_bindings(st);
    // The statement is finalized instead of kept when the connection is gone, when its text is
    // empty, when the cache already holds 256 entries, or when one with the same text is already
    // idle.
    if (!m_db || sql.isEmpty() || m_idle.size() >= kMaxIdle || m_idle.contains(sql)) {
        sqlite3_finalize(st);
        return;
    }
    m_idle.insert(sql, st);
}

QString Database::lastError() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}

void Database::backupTo(const QString &path)
{
    sqlite3 *dest = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &dest) != SQLITE_OK) {
        sqlite3_close(dest);
        // With a null handle, raise reports SQLITE_ERROR with the text "sem ligação".
        raise(nullptr, "backup");
    }
    makeOwnerOnly(path);
    sqlite3_backup *b = sqlite3_backup_init(dest, "main", m_db, "main");
    if (!b) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(dest));
        sqlite3_close(dest);
        throw DatabaseError(msg.toStdString());
    }
    int rc;
    do {
        // -1 copies all remaining pages in one step. A busy or locked step waits 50 ms and
        // retries, and the loop ends on SQLITE_DONE or any other code.
        rc = sqlite3_backup_step(b, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(50);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    // The message is read while dest is still open, before sqlite3_close.
    const QString msg = QString::fromUtf8(sqlite3_errmsg(dest));
    sqlite3_close(dest);
    if (rc != SQLITE_DONE) throw DatabaseError(msg.toStdString(), (rc & 0xFF) == SQLITE_FULL);
}

Statement::~Statement()
{
    if (m_st) m_db->recycle(m_sql, m_st);
}

Statement &Statement::bind(const QVariant &v)
{
    // SQLite parameters count from 1 and m_next starts at 1, so the third bind call fills ?3.
    const int i = m_next++;
    int rc;
    if (v.isNull()) {
        rc = sqlite3_bind_null(m_st, i);
    } else {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        // A bool is bound as the integer 0 or 1.
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_st, i, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_st, i, v.toDouble());
            break;
        default: {
            const QByteArray utf8 = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is destroyed at the end
            // of this block.
            rc = sqlite3_bind_text(m_st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK) raise(m_db->handle(), "bind");
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // raise never returns, so no return value is needed here.
    raise(m_db->handle(), "step");
}

void Statement::run()
{
    while (step()) {
    }
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_st);
}
QString Statement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_st, i));
}

QVariant Statement::value(int i) const
{
    switch (sqlite3_column_type(m_st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_st, i));
    case SQLITE_NULL:
        return QVariant();
    default:
        // Text and blob columns are both read as UTF-8 text.
        return QVariant(text(i));
    }
}

QString Statement::text(int i) const
{
    // The text is fetched before its byte count, so the count is that of the UTF-8 text returned.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_st, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_st, i)) : QString();
}

qint64 Statement::integer(int i) const
{
    return sqlite3_column_int64(m_st, i);
}
bool Statement::isNull(int i) const
{
    return sqlite3_column_type(m_st, i) == SQLITE_NULL;
}
int Statement::changes() const
{
    // This counts rows changed by the latest completed INSERT, UPDATE or DELETE on the whole
    // connection, not on this statement alone.
    return sqlite3_changes(m_db->handle());
}

// Prepared once and kept, as every statement: these run twice on every call.
Transaction::Transaction(Database &db, Mode mode) : m_db(db)
{
    db.prepare(mode == Write ? "BEGIN IMMEDIATE" : "BEGIN").run();
}

Transaction::~Transaction()
{
    if (m_open) {
        // Errors are swallowed because an exception leaving a destructor during unwinding would
        // terminate the program.
        try {
            m_db.prepare("ROLLBACK").run();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    // m_open is cleared only after COMMIT succeeds. If COMMIT throws, the destructor still rolls
    // back.
    m_db.prepare("COMMIT").run();
    m_open = false;
}

} // namespace orvela::server
