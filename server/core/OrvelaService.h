// The municipality's service on SQLite: every operation of the two interfaces as a plain
// method, independent of the SOAP layer. One instance per worker thread, each with its own
// connection; every operation is one transaction.
#pragma once

#include "Database.h"
#include "FileStore.h"
#include "OperationList.h"
#include "Outbox.h"
#include "SmtpSender.h"
#include "Throttle.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace orvela::server {

struct Network
{
    quint32 address = 0;
    quint32 mask = 0;
    bool contains(quint32 ip) const { return (ip & mask) == (address & mask); }
    static bool parse(const QString &cidr, Network &out);
};

struct ServiceSettings
{
    QString dataDir;
    bool maintenance = false;
    std::vector<Network> adminNetworks; // besides loopback, which is always allowed
    QString defaultVersion;             // initial latest and minimum program version
    qint64 sessionSeconds = 12 * 3600;  // how long a log-in counts, by address or by cookie
    bool requireSessionCookie = false;  // no sessions by address: only the log-in's cookie counts
    int maxRegistrationsPerHour = 5;    // per address, and as many password recoveries
    bool smtpAllowPlain = false;        // mail to a server that offers no STARTTLS (a local relay)
    QString smtpCaFile;                 // a private CA for the SMTP server's certificate
    // Shared by every copy of these settings: all workers of one service count together.
    std::shared_ptr<SharedLimits> limits = std::make_shared<SharedLimits>();
};

// The caller's address. An IPv4 address seen through an IPv6 socket (::ffff:a.b.c.d) is
// kept as IPv4, so that the same host counts as one address whichever way it came.
struct Peer
{
    quint32 ipv4 = 0; // host byte order; 0 when unknown or IPv6
    bool isIpv6 = false;
    std::array<quint8, 16> ipv6{};

    static Peer fromIpv6(const quint8 *bytes);
    static Peer fromText(const QString &address); // empty Peer when not an address
    bool isLoopback() const;
    QString text() const; // the address as the session table and the log hold it
};

// A failure answered as a SOAP fault instead of an ordinary reply.
class ServiceFault : public std::runtime_error
{
public:
    explicit ServiceFault(const QString &text) : std::runtime_error(text.toStdString()) {}
};

class OrvelaService
{
public:
    explicit OrvelaService(const ServiceSettings &settings);

    // Creates the data folder, the database and the folders; safe to call again.
    static void initialiseDataFolder(const QString &dataDir);

    void setPeer(const Peer &peer) { m_peer = peer; }
    // The request's Cookie header (empty when none); also forgets the cookie of the previous
    // request and the one a log-in made.
    void setCookies(const QByteArray &cookieHeader);
    // The cookie that the last successful log-in opened (empty otherwise): its value, and the
    // Set-Cookie header for a service reached at `path` (`secure`: over TLS).
    QByteArray newSessionCookie() const { return m_newCookie; }
    QByteArray setCookieHeader(const QByteArray &path, bool secure) const;
    static constexpr const char *kCookieName = "orvela_sessao";
    // What the last operation did, for the request log: never values or secrets.
    QString outcome() const { return m_outcome; }

    // Data service
    ORVELA_DATA_OPERATIONS(ORVELA_DECLARE_OPERATION)

    // File service
    ORVELA_FILE_OPERATIONS(ORVELA_DECLARE_OPERATION, QByteArray)

    // Log-out: ends the session of the request's cookie (and that account's log-in from the
    // caller's address); without a cookie, the log-ins from the caller's address.
    void endSession();

    // Command line: a back-office (2) or administrator (3) account from a plain password.
    QString addUser(const QString &name, const QString &plainPassword, int type);

    static QString backupFileName() { return "_DfOrvelaDB_.cfg"; }
    // The entity that follows a key, for LeEntidadeSeq: one step down the NIF's index, so a
    // list of n entities costs n steps and not n scans.
    static QString entitySeqSql()
    {
        return "SELECT NIF, NomeRegisto, UltimaUtilizacao, UltimaSubmissao FROM Entidades WHERE NIF > ?1 "
               "ORDER BY NIF LIMIT 1";
    }

    // The text of an operation refused for want of a log-in from the caller's address.
    static QString sessionNeededText();
    // The text of an administrator's operation asked for without an administrator's session.
    static QString administratorNeededText();

private:
    bool adminPeer() const;
    // Empty when the caller may administer: from an allowed network, with a live
    // administrator's session; otherwise the refusal's text.
    QString administratorRefusal();
    // Throws ServiceFault unless the caller's address holds a live log-in of the entity's
    // account (for `nif`) or of a back-office or administrator account.
    void requireEntitySession(const QString &nif);
    void requireAccountSession(const QString &user); // the account itself, or back-office
    void requireStaffSession();                      // back-office or administrator only
    bool hasSession(const QString &nif, const QString &user, bool staffOnly);
    bool hasAdministratorSession();
    // Whether the request's cookie is a live session of `user`.
    bool cookieSessionOf(const QString &user);
    struct SessionRow
    {
        QString user, nif;
        qint64 tipo = 0;
    };
    // The caller's live sessions: the cookie's, when it carries a valid one; otherwise those of
    // its address (none when only cookies count).
    std::vector<SessionRow> callerSessions();
    void recordSession(const QString &user, const QString &nif, qint64 tipo);
    // Every session of `user` but the caller's own (its cookie, its address), inside a write
    // transaction: after its password changed, an old session opens nothing.
    void endOtherSessions(const QString &user);
    QString createAccount(const QString &NIF, const QString &Utilizador, const QString &password, int Tipo);
    QString noSpace(const WriteResult &result); // records the detail, returns the client's text
    QString now() const;
    QString refuse(const QString &text); // records the outcome and returns the text
    QString entityReply(const QString &nif, int copia);
    QString rowReply(const QString &table, const QString &nif, int k, int copia, bool byId);
    QString checkOpening(const QString &nif, const QString &versao);
    bool storeUpload(const QString &name, const QString &nif, const QString &code, int copia,
                     const QByteArray &bytes);
    QByteArray readDocument(const QString &name, const QString &nif, const QString &code, int copia);
    // A mail carrying a temporary password. The SMTP conversation happens before the operation's
    // write transaction (it may take seconds and must not hold the database); the outbox, when
    // SMTP did not take the message, is written inside it, so that a refused operation leaves
    // no mail behind.
    struct PendingMail
    {
        std::optional<ComposedMail> mail;
        bool sent = false;
        QString note; // for the log
    };
    PendingMail sendMail(const QString &to, const QString &subject, const QString &body);
    // Writes an unsent mail to the outbox; `file` gets its name, for removal when the
    // operation's commit fails.
    WriteResult keepUnsent(const PendingMail &pending, QString *file = nullptr);
    // Commits; if that fails, the mail written for the operation goes too.
    void commitWithMail(Transaction &t, const QString &outboxFile);
    int maxUploadBytes();

    ServiceSettings m_settings;
    Database m_db;
    FileStore m_files;
    Outbox m_outbox;
    Peer m_peer;
    QByteArray m_cookieKey; // the digest of the request's session cookie, empty when none
    QByteArray m_newCookie;
    QString m_outcome;
};

} // namespace orvela::server
