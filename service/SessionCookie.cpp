/*
 * Keeps one process-wide cookie jar, guarded by a mutex and tied to the host:port that set it.
 * adoptSessionCookies parses Set-Cookie values into the jar, and sessionCookieFor builds the
 * Cookie header for requests to that same origin. The snapshot and restore calls copy the whole
 * jar out and put it back. Disabling empties the jar and makes adopt, restore and look-ups do
 * nothing until cookies are enabled again.
 */
#include "SessionCookie.h"

#include <QMutex>
#include <QUrl>

namespace {

struct Cookie
{
    QByteArray pair; // name=value
    bool secure = false;
};

QMutex jarMutex;
bool enabled = true;
QString jarOrigin; // host:port of the service that set the cookies
QList<Cookie> jar;

QString originOf(const QUrl &url)
{
    const int defaultPort = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    return url.host().toLower() + QLatin1Char(':') + QString::number(url.port(defaultPort));
}

} // namespace

void adoptSessionCookies(const QString &url, const QList<QByteArray> &setCookies)
{
    // Parsing happens outside the lock. The jar is replaced whole, so an empty header list empties
    // it.
    QList<Cookie> kept;
    for (const QByteArray &header : setCookies) {
        const QList<QByteArray> parts = header.split(';');
        Cookie cookie;
        cookie.pair = parts.value(0).trimmed();
        const qsizetype equals = cookie.pair.indexOf('=');
        // Both "=v" (the '=' is at 0) and "flag" (no '=', -1) are skipped.
        if (equals <= 0) continue; // no name: not a cookie
        for (qsizetype i = 1; i < parts.size(); ++i)
            if (parts[i].trimmed().compare("Secure", Qt::CaseInsensitive) == 0) cookie.secure = true;
        // A later cookie of the same name replaces the earlier one.
        const QByteArray name = cookie.pair.left(equals + 1);
        // Matching on the name including its '=' stops "sid=" from removing "sid2=1". The newer
        // cookie goes last.
        kept.removeIf([&](const Cookie &c) { return c.pair.startsWith(name); });
        kept.append(cookie);
    }
    QMutexLocker lock(&jarMutex);
    // While disabled, the headers are parsed but nothing is kept.
    if (!enabled) return;
    jar = kept;
    jarOrigin = originOf(QUrl(url));
}

void forgetSessionCookie()
{
    QMutexLocker lock(&jarMutex);
    jar.clear();
    jarOrigin.clear();
}

SessionCookieJar sessionCookieSnapshot()
{
    QMutexLocker lock(&jarMutex);
    SessionCookieJar copia;
    copia.origin = jarOrigin;
    for (const Cookie &c : jar) {
        copia.pairs.append(c.pair);
        copia.secure.append(c.secure);
    }
    return copia;
}

void restoreSessionCookies(const SessionCookieJar &copia)
{
    QMutexLocker lock(&jarMutex);
    if (!enabled) return;
    jar.clear();
    for (qsizetype i = 0; i < copia.pairs.size(); ++i)
        jar.append(Cookie{copia.pairs.at(i), copia.secure.value(i)});
    jarOrigin = copia.origin;
}

QByteArray sessionCookieFor(const QString &url)
{
    const QUrl target(url);
    const bool tls = target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    QMutexLocker lock(&jarMutex);
    // The origin must match exactly, so a jar set from host:443 yields nothing for host:8443.
    if (!enabled || jar.isEmpty() || originOf(target) != jarOrigin) return {};
    QByteArray value;
    for (const Cookie &cookie : jar) {
        // Secure cookies are left out for non-https targets. The rest are joined as "a=1; b=2" in
        // jar order.
        if (cookie.secure && !tls) continue;
        if (!value.isEmpty()) value += "; ";
        value += cookie.pair;
    }
    return value;
}

void setSessionCookiesEnabled(bool on)
{
    QMutexLocker lock(&jarMutex);
    // Switching cookies on and switching them off both empty the jar.
    enabled = on;
    jar.clear();
    jarOrigin.clear();
}
