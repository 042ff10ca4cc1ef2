/*
 * Turns a MailMessage into the text of a plain UTF-8 mail, and keeps unsent mail as private files
 * in the outbox folder. composeMail refuses addresses and subjects that could add headers or
 * recipients. write composes and then stores, store names the file after the message's token, and
 * remove accepts only a plain file name in that folder.
 */
#include "Outbox.h"
#include "PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <sodium.h>

namespace orvela::server {

namespace {
// A subject is changed only when some character is outside ASCII, and then the whole subject
// becomes one UTF-8 base64 encoded word: "Olá" becomes "=?UTF-8?B?T2zDoQ==?=".
QString encodedWord(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() >= 128) return "=?UTF-8?B?" + QString::fromLatin1(s.toUtf8().toBase64()) + "?=";
    return s;
}

bool hasLineBreak(const QString &s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}
} // namespace

Outbox::Outbox(const QString &dir) : m_dir(QDir(dir).absolutePath())
{
    makePrivatePath(m_dir, m_dir);
}

bool Outbox::isPlausibleAddress(const QString &a)
{
    if (a.size() > 254 || hasLineBreak(a) || a.contains(u'<') || a.contains(u'>') || a.contains(u','))
        return false;
    const int at = a.indexOf(u'@');
    // Exactly one '@', neither first nor last: "a@b" passes, while "a@b@c", "@b" and "a@" do not.
    return at > 0 && at == a.lastIndexOf(u'@') && at < a.size() - 1 && !a.contains(u' ');
}

std::optional<ComposedMail> composeMail(const MailMessage &m)
{
    if (!Outbox::isPlausibleAddress(m.to) || !Outbox::isPlausibleAddress(m.from) || hasLineBreak(m.subject))
        return std::nullopt;
    const QDateTime now = QDateTime::currentDateTime();
    unsigned char rnd[4];
    randombytes_buf(rnd, sizeof rnd);
    // The token is the local time to the millisecond, a dash, then 8 hex digits from 4 random
    // bytes. The Message-ID takes its last 8 characters.
    const QString token = now.toString("yyyyMMdd-HHmmss-zzz") + '-' +
                          QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(rnd), 4).toHex());

    QString body = m.body;
    // CRLF is first folded to LF, so that existing pairs are not doubled when every LF then
    // becomes CRLF.
    body.replace("\r\n", "\n").replace('\n', "\r\n");
    QString text;
    text += "From: " + m.from + "\r\n";
    text += "To: " + m.to + "\r\n";
    text += "Subject: " + encodedWord(m.subject) + "\r\n";
    // The C locale keeps day and month names in English, whatever the system's locale is.
    text += "Date: " + QLocale::c().toString(now.toUTC(), "ddd, dd MMM yyyy HH:mm:ss") + " +0000\r\n";
    text += "Message-ID: <" + token.right(8) + '.' + QString::number(now.toMSecsSinceEpoch()) +
            "@orvela-service>\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: 8bit\r\n\r\n";
    text += body + "\r\n";
    return ComposedMail{m.from, m.to, token, text.toUtf8()};
}

QString Outbox::write(const MailMessage &m, WriteResult *result) const
{
    const std::optional<ComposedMail> mail = composeMail(m);
    if (!mail) {
        if (result) *result = {WriteResult::Failed, "mensagem inválida"};
        return {};
    }
    return store(*mail, result);
}

QString Outbox::store(const ComposedMail &mail, WriteResult *result) const
{
    WriteResult ignored;
    WriteResult &r = result ? *result : ignored;
    const QString name = mail.token + ".eml";
    // The message may hold a temporary password: owner only; and never a half-written file in
    // the outbox when the disk is full.
    r = writePrivateFile(m_dir + '/' + name, mail.text);
    return r.ok() ? name : QString();
}

bool Outbox::remove(const QString &name) const
{
    if (name.isEmpty() || name.contains(u'/')) return false;
    return QFile::remove(m_dir + '/' + name);
}

} // namespace orvela::server
