#include "MimeEnvelope.h"

#include <QList>
#include <cctype>
#include <cstring>

namespace orvela::server {

namespace {

// The boundary and start parameters of a multipart Content-Type, read so that no other
// reader can take them differently: false for a parameter given twice, a quoted value with a
// quote, backslash or separator inside, or a boundary outside the characters that need no
// care at all.
bool contentTypeParameters(const QByteArray &contentType, QByteArray &boundary, QByteArray &start,
                           bool &hasStart)
{
    boundary.clear();
    start.clear();
    hasStart = false;
    bool hasBoundary = false;
    const qsizetype n = contentType.size();
    qsizetype i = contentType.indexOf(';');
    if (i < 0) return true;
    while (i < n) {
        ++i; // past ';'
        while (i < n && (contentType[i] == ' ' || contentType[i] == '\t'))
            ++i;
        if (i >= n) break;
        const qsizetype eq = contentType.indexOf('=', i);
        if (eq < 0) return false;
        const QByteArray name = contentType.mid(i, eq - i).trimmed().toLower();
        if (name.isEmpty() || name.contains(';') || name.contains('"')) return false;
        i = eq + 1;
        QByteArray value;
        if (i < n && contentType[i] == '"') {
            const qsizetype close = contentType.indexOf('"', i + 1);
            if (close < 0) return false;
            value = contentType.mid(i + 1, close - i - 1);
            i = close + 1;
            while (i < n && (contentType[i] == ' ' || contentType[i] == '\t'))
                ++i;
            if (i < n && contentType[i] != ';') return false;
        } else {
            const qsizetype semicolon = contentType.indexOf(';', i);
            value = contentType.mid(i, (semicolon < 0 ? n : semicolon) - i).trimmed();
            i = semicolon < 0 ? n : semicolon;
        }
        if (value.size() > 200) return false;
        for (char c : value)
            if (c == '\\' || c == ';' || c == ',' || c == '"' || c < 0x20 || c > 0x7E) return false;
        if (name == "boundary") {
            if (hasBoundary) return false;
            hasBoundary = true;
            for (char c : value)
                if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("'()+_-./:=?", c))
                    return false;
            boundary = value;
        } else if (name == "start") {
            if (hasStart) return false;
            hasStart = true;
            start = value;
        }
    }
    return true;
}

} // namespace

QString envelopeOf(QByteArrayView body, const QByteArray &contentType, QByteArrayView &envelope,
                   bool mimeAllowed)
{
    envelope = body;
    const QByteArray type = contentType.split(';').value(0).trimmed().toLower();
    // DIME and other multipart forms would have the parser look elsewhere than the check did.
    if (type.startsWith("multipart/") && type != "multipart/related")
        return QStringLiteral("Pedido recusado: tipo de mensagem não suportado.");
    if (type.contains("dime")) return QStringLiteral("Pedido recusado: tipo de mensagem não suportado.");
    if (type != "multipart/related") return {};
    if (!mimeAllowed) return QStringLiteral("Pedido recusado: esta interface não aceita mensagens MIME.");
    const QString unterminated = QStringLiteral("Pedido recusado: a mensagem MIME termina antes do fim.");
    const QString ambiguous = QStringLiteral("Pedido recusado: a mensagem MIME admite mais de uma leitura.");
    QByteArray boundary, start;
    bool hasStart = false;
    if (!contentTypeParameters(contentType, boundary, start, hasStart)) return ambiguous;
    if (boundary.isEmpty()) return QStringLiteral("Pedido recusado: a mensagem MIME não indica a fronteira.");
    const QByteArray delimiter = "--" + boundary;
    // The SOAP engine skips to the first "--" and takes that line as the boundary.
    const qsizetype first = body.indexOf(QByteArrayView("--"));
    if (first < 0) return unterminated;
    if (first > 0 && (first < 2 || body.sliced(first - 2, 2) != QByteArrayView("\r\n"))) return ambiguous;
    if (!body.sliced(first).startsWith(QByteArrayView(delimiter + "\r\n"))) {
        return body.size() - first < delimiter.size() + 2 ? unterminated : ambiguous;
    }
    const qsizetype headers = first + delimiter.size() + 2;
    const qsizetype blank = body.indexOf(QByteArrayView("\r\n\r\n"), headers - 2);
    if (blank < 0) return unterminated;
    // The root part's headers, one plain line each; its Content-ID is what `start` must name.
    QByteArray id;
    int ids = 0;
    if (blank > headers - 2) {
        const QByteArrayView lines = body.sliced(headers, blank - headers);
        for (qsizetype from = 0; from <= lines.size();) {
            qsizetype eol = lines.indexOf(QByteArrayView("\r\n"), from);
            if (eol < 0) eol = lines.size();
            const QByteArrayView line = lines.sliced(from, eol - from);
            from = eol + 2;
            if (line.isEmpty() || line.size() > 512 || line.startsWith(' ') || line.startsWith('\t') ||
                line.contains('\r') || line.contains('\n') || line.contains('\0'))
                return ambiguous;
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) return ambiguous;
            // As the engine reads them: the name as it stands, the value without its leading
            // blanks only.
            const QByteArrayView rawName = line.first(colon);
            if (rawName.contains(' ') || rawName.contains('\t')) return ambiguous;
            const QByteArray name = rawName.toByteArray().toLower();
            QByteArray value = line.sliced(colon + 1).toByteArray();
            while (!value.isEmpty() && uchar(value.front()) <= 32)
                value.remove(0, 1);
            if (!value.isEmpty() && uchar(value.back()) <= 32) return ambiguous;
            if (name == "content-id") {
                ++ids;
                id = value;
            } else if (name == "content-disposition") {
                return ambiguous; // the engine may take a name from it as the part's id
            } else if (name == "content-transfer-encoding") {
                const QByteArray e = value.toLower();
                if (e != "8bit" && e != "7bit" && e != "binary") return ambiguous;
            }
        }
    }
    if (ids > 1) return ambiguous;
    if (hasStart && id != start)
        return QStringLiteral("Pedido recusado: o início indicado não é a primeira parte da mensagem MIME.");
    const qsizetype content = blank + 4;
    const qsizetype next = body.indexOf(QByteArrayView("\r\n" + delimiter), content);
    if (next < 0) return unterminated;
    // The body must hold its closing delimiter after that: a reader would otherwise wait for
    // more parts. Looked for from the end, where a well-formed message has it: the documents
    // between are not read again.
    if (body.lastIndexOf(QByteArrayView("\r\n" + delimiter + "--")) < next) return unterminated;
    envelope = body.sliced(content, next - content);
    return {};
}

} // namespace orvela::server
