// The session cookie: what the reply of a successful log-in sets, sent back on
// both interfaces until the session ends. Held in memory only, never written
// anywhere. A service that sets no cookie leaves the client as it was: no
// Cookie header at all.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Keeps the cookies that the log-in reply from `url` set (the values of its
// Set-Cookie headers), replacing those of an earlier session; none set, none kept.
void adoptSessionCookies(const QString &url, const QList<QByteArray> &setCookies);
// "Terminar sessão", and every log-in the client refuses or the user abandons: the cookies
// are forgotten.
void forgetSessionCookie();

// What the jar holds, to be put back when a log-in made meanwhile (the password change's
// check of the old password) does not end in a session.
struct SessionCookieJar
{
    QString origin;
    QList<QByteArray> pairs;
    QList<bool> secure;
};
SessionCookieJar sessionCookieSnapshot();
void restoreSessionCookies(const SessionCookieJar &jar);
// The Cookie header's value for a request to `url`: empty when no cookie was kept,
// when `url` is another service than the one that set it, or when the cookie asks
// for TLS and `url` is plain HTTP.
QByteArray sessionCookieFor(const QString &url);

// Off: the client ignores cookies altogether, as a peer in the original style does (tests of
// the service's address sessions). On by default.
void setSessionCookiesEnabled(bool on);
