// Who the caller is: the sessions that a log-in opens.
#include "OrvelaService.h"
#include "ServiceInternals.h"

#include <QDateTime>
#include <QRegularExpression>
#include <sodium.h>

namespace orvela::server {

using namespace detail;

// Loopback callers always pass. Otherwise only a non-zero IPv4 address inside one of the
// configured admin networks passes. A non-loopback IPv6 caller never does.
bool OrvelaService::adminPeer() const
{
    if (m_peer.isLoopback()) return true;
    for (const Network &n : m_settings.adminNetworks)
        if (!m_peer.isIpv6 && m_peer.ipv4 != 0 && n.contains(m_peer.ipv4)) return true;
    return false;
}

QString OrvelaService::sessionNeededText()
{
    return QStringLiteral("Esta operação precisa de uma sessão iniciada a partir deste endereço. Inicie "
                          "sessão e tente de novo.");
}

QString OrvelaService::administratorNeededText()
{
    return QStringLiteral("Operação reservada a um administrador com sessão iniciada. Inicie sessão como "
                          "administrador e tente de novo.");
}

namespace {

// crypto_generichash without a key gives a 32-byte BLAKE2b digest, stored as 64 hex characters.
// The same value always gives the same key, so a later request finds the row.
QByteArray cookieDigest(const QByteArray &value)
{
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char *>(value.constData()),
                       size_t(value.size()), nullptr, 0);
    return QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex();
}

// 256 random bits, as URL-safe base64 without padding: 43 characters.
constexpr qsizetype kCookieLength = 43;

} // namespace

// Both members are cleared first, so state from an earlier request on this object never carries
// over.
void OrvelaService::setCookies(const QByteArray &cookieHeader)
{
    m_cookieKey.clear();
    m_newCookie.clear();
    // "a=1; b=2": the first of ours that has the right form counts.
    for (const QByteArray &part : cookieHeader.split(';')) {
        const QByteArray item = part.trimmed();
        const qsizetype eq = item.indexOf('=');
        // Parts without '=', or with another cookie's name, are skipped.
        if (eq < 0 || item.left(eq).trimmed() != kCookieName) continue;
        const QByteArray value = item.mid(eq + 1).trimmed();
        static const QRegularExpression form("^[A-Za-z0-9_-]{43}$");
        // A value of the wrong length or alphabet is ignored, and the next part is tried. Only a
        // well-formed value is ever hashed.
        if (value.size() != kCookieLength || !form.match(QString::fromLatin1(value)).hasMatch()) continue;
        m_cookieKey = cookieDigest(value);
        return;
    }
}

// Returns an empty array unless recordSession ran during this request. Max-Age equals
// sessionSeconds, so the browser drops the cookie when the server's row expires.
QByteArray OrvelaService::setCookieHeader(const QByteArray &path, bool secure) const
{
    if (m_newCookie.isEmpty()) return {};
    QByteArray h = "Set-Cookie: " + QByteArray(kCookieName) + '=' + m_newCookie +
                   "; Path=" + (path.isEmpty() ? QByteArray("/") : path) +
                   "; Max-Age=" + QByteArray::number(m_settings.sessionSeconds) +
                   "; HttpOnly; SameSite=Strict";
    if (secure) h += "; Secure";
    return h;
}

std::vector<OrvelaService::SessionRow> OrvelaService::callerSessions()
{
    // Rows are live only while Momento > since. With sessionSeconds 3600 and now 10000, since is
    // 6400: a row stamped 6400 is already expired, the same boundary recordSession uses when it
    // deletes rows with Momento <= 6400.
    const qint64 since = QDateTime::currentSecsSinceEpoch() - m_settings.sessionSeconds;
    std::vector<SessionRow> rows;
    Transaction t(m_db, Transaction::Read);
    if (!m_cookieKey.isEmpty()) {
        auto st =
            m_db.prepare("SELECT Utilizador, NIF, Tipo FROM SessoesCookie WHERE Chave = ?1 AND Momento > ?2");
        st.bind(QString::fromLatin1(m_cookieKey)).bind(since);
        // A valid cookie yields exactly one row, and address sessions are then ignored.
        if (st.step()) {
            rows.push_back({st.text(0), st.text(1), st.integer(2)});
            return rows;
        }
    }
    // An unknown or expired cookie is as good as none.
    if (m_settings.requireSessionCookie) return rows;
    // Fallback by address: each account logged in from this address within the period counts, so
    // several rows may return.
    auto st = m_db.prepare("SELECT Utilizador, NIF, Tipo FROM Sessoes WHERE Endereco = ?1 AND Momento > ?2");
    st.bind(m_peer.text()).bind(since);
    while (st.step())
        rows.push_back({st.text(0), st.text(1), st.integer(2)});
    return rows;
}

// Looks only at the cookie, never at address sessions.
bool OrvelaService::cookieSessionOf(const QString &user)
{
    if (m_cookieKey.isEmpty()) return false;
    Transaction t(m_db, Transaction::Read);
    auto st = m_db.prepare("SELECT Utilizador FROM SessoesCookie WHERE Chave = ?1 AND Momento > ?2");
    st.bind(QString::fromLatin1(m_cookieKey))
        .bind(QDateTime::currentSecsSinceEpoch() - m_settings.sessionSeconds);
    return st.step() && st.text(0).compare(user, Qt::CaseInsensitive) == 0;
}

bool OrvelaService::hasSession(const QString &nif, const QString &user, bool staffOnly)
{
    for (const SessionRow &r : callerSessions()) {
        // Back-office and administrator sessions satisfy every check, whatever nif or user was
        // asked for.
        if (r.tipo == kBackOfficeAccount || r.tipo == kAdministratorAccount) return true;
        // Entity sessions count only when staffOnly is false and the session's NIF or user name
        // matches. An empty nif or user never matches.
        if (staffOnly || r.tipo != kEntityAccount) continue;
        if (!nif.isEmpty() && r.nif == nif) return true;
        if (!user.isEmpty() && r.user.compare(user, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

bool OrvelaService::hasAdministratorSession()
{
    for (const SessionRow &r : callerSessions())
        if (r.tipo == kAdministratorAccount) return true;
    return false;
}

// Returns an empty string when allowed. The address check comes first, so a caller outside the
// admin networks gets that refusal even with an administrator session.
QString OrvelaService::administratorRefusal()
{
    if (!adminPeer()) return "Operação reservada à administração do serviço.";
    if (!hasAdministratorSession()) return administratorNeededText();
    return {};
}

// m_outcome is set before the throw, so the fault still reports "sem sessão".
void OrvelaService::requireEntitySession(const QString &nif)
{
    if (nif.isEmpty() || !hasSession(nif, {}, false)) {
        m_outcome = "sem sessão";
        throw ServiceFault(sessionNeededText());
    }
}

void OrvelaService::requireAccountSession(const QString &user)
{
    if (user.isEmpty() || !hasSession({}, user, false)) {
        m_outcome = "sem sessão";
        throw ServiceFault(sessionNeededText());
    }
}

void OrvelaService::requireStaffSession()
{
    if (!hasSession({}, {}, true)) {
        m_outcome = "sem sessão";
        throw ServiceFault(sessionNeededText());
    }
}

// Purges every expired row in both tables first, then opens two sessions for the log-in: one keyed
// by a new cookie and one by the caller's address.
void OrvelaService::recordSession(const QString &user, const QString &nif, qint64 tipo)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    m_db.prepare("DELETE FROM Sessoes WHERE Momento <= ?1").bind(now - m_settings.sessionSeconds).run();
    m_db.prepare("DELETE FROM SessoesCookie WHERE Momento <= ?1").bind(now - m_settings.sessionSeconds).run();
    // The cookie belongs to the client that logged in, whatever its address later.
    unsigned char random[32];
    // 32 random bytes encode as 43 URL-safe base64 characters without padding, exactly the length
    // and alphabet that setCookies accepts.
    randombytes_buf(random, sizeof random);
    const QByteArray value = QByteArray(reinterpret_cast<const char *>(random), sizeof random)
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    m_db.prepare(
            "INSERT INTO SessoesCookie (Chave, Utilizador, NIF, Tipo, Momento) VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(QString::fromLatin1(cookieDigest(value)))
        .bind(user)
        .bind(nif)
        .bind(tipo)
        .bind(now)
        .run();
    // Only the raw value is kept for this response. The database holds only its digest.
    m_newCookie = value;
    // INSERT OR REPLACE on (Endereco, Utilizador) refreshes Momento when the same account logs in
    // again from the same address.
    m_db.prepare(
            "INSERT OR REPLACE INTO Sessoes (Endereco, Utilizador, NIF, Tipo, Momento) VALUES (?1, ?2, ?3, "
            "?4, ?5)")
        .bind(m_peer.text())
        .bind(user)
        .bind(nif)
        .bind(tipo)
        .bind(now)
        .run();
}

// With a cookie, that cookie's row is always deleted. The outcome is "sem sessão" when no row
// matched. Without a cookie, every account's log-in from this address ends.
void OrvelaService::endSession()
{
    m_outcome = "ok";
    Transaction t(m_db, Transaction::Write);
    if (!m_cookieKey.isEmpty()) {
        // The cookie's session, and its account's log-in from this address.
        auto st = m_db.prepare("SELECT Utilizador FROM SessoesCookie WHERE Chave = ?1");
        st.bind(QString::fromLatin1(m_cookieKey));
        if (st.step()) {
            m_db.prepare("DELETE FROM Sessoes WHERE Endereco = ?1 AND Utilizador = ?2")
                .bind(m_peer.text())
                .bind(st.text(0))
                .run();
        } else {
            m_outcome = "sem sessão";
        }
        m_db.prepare("DELETE FROM SessoesCookie WHERE Chave = ?1")
            .bind(QString::fromLatin1(m_cookieKey))
            .run();
    } else {
        // Without a cookie, the address is all that says who calls.
        m_db.prepare("DELETE FROM Sessoes WHERE Endereco = ?1").bind(m_peer.text()).run();
    }
    t.commit();
}

// Keeps the caller's own cookie session and the account's log-in from the caller's address.
// Everything else for this user ends.
void OrvelaService::endOtherSessions(const QString &user)
{
    // Called inside the operation's write transaction.
    m_db.prepare("DELETE FROM SessoesCookie WHERE Utilizador = ?1 AND Chave <> ?2")
        .bind(user)
        .bind(QString::fromLatin1(m_cookieKey))
        .run();
    m_db.prepare("DELETE FROM Sessoes WHERE Utilizador = ?1 AND Endereco <> ?2")
        .bind(user)
        .bind(m_peer.text())
        .run();
}

} // namespace orvela::server
