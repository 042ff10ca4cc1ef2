/*
 * Checks a raw HTTP request head for anything two readers could frame differently, measures and
 * decodes chunked bodies, and rewrites a rendered reply's head before it is sent. A caller finds
 * the head with headLength, validates it with parseHead, sizes a chunked body with
 * chunkedBodyLength (resumable through a ChunkedScan it owns) and flattens it with dechunked.
 * engineHead then builds the only head the SOAP engine sees. frameReply works on the engine's
 * output on its own, setting the connection and length headers again.
 */
#include "HttpFraming.h"

#include <QList>
#include <algorithm>
#include <cctype>
#include <cstring>

namespace orvela::server {

namespace {

QByteArray trimmed(QByteArrayView v)
{
    return v.trimmed().toByteArray();
}

} // namespace

qsizetype headLength(QByteArrayView buffer)
{
    // For "GET / HTTP/1.1\r\n\r\n" the blank line starts at 14, so the head is 18 bytes long.
    const qsizetype end = buffer.indexOf(QByteArrayView("\r\n\r\n"));
    return end < 0 ? 0 : end + 4;
}

QString parseHead(QByteArrayView head, RequestHead &out)
{
    out = {};
    QList<QByteArrayView> lines;
    for (qsizetype from = 0; from < head.size();) {
        const qsizetype eol = head.indexOf(QByteArrayView("\r\n"), from);
        if (eol < 0) break;
        lines.append(head.sliced(from, eol - from));
        from = eol + 2;
    }
    // Drops the empty lines the head ends with, so a head of blank lines only is refused as empty.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty()) return QStringLiteral("pedido vazio");

    // Three tokens apart by single spaces, nothing else: a bare CR or LF here would end the line
    // for another reader, and what follows it would be read as a head nobody checked.
    const QByteArrayView requestLine = lines[0];
    const qsizetype sp1 = requestLine.indexOf(' ');
    const qsizetype sp2 = sp1 < 0 ? -1 : requestLine.indexOf(' ', sp1 + 1);
    // sp1 <= 0 means no space or an empty method. sp2 <= sp1 + 1 means no second space or an empty
    // path. A third space means more than three tokens.
    if (sp1 <= 0 || sp2 <= sp1 + 1 || requestLine.indexOf(' ', sp2 + 1) >= 0)
        return QStringLiteral("linha de pedido inválida");
    const QByteArrayView method = requestLine.first(sp1);
    const QByteArrayView path = requestLine.sliced(sp1 + 1, sp2 - sp1 - 1);
    const QByteArrayView version = requestLine.sliced(sp2 + 1);
    for (char c : method)
        if (!std::isalnum(static_cast<unsigned char>(c)) && (c == '\0' || !std::strchr("!#$%&'*+-.^_`|~", c)))
            return QStringLiteral("linha de pedido inválida");
    for (char c : path)
        if (uchar(c) <= 0x20 || uchar(c) >= 0x7F) return QStringLiteral("linha de pedido inválida");
    if (version != QByteArrayView("HTTP/1.1") && version != QByteArrayView("HTTP/1.0"))
        return QStringLiteral("linha de pedido inválida");
    out.method = method.toByteArray();
    out.path = path.toByteArray();
    out.http10 = version == QByteArrayView("HTTP/1.0");

    int lengths = 0, contentTypes = 0;
    bool transferEncoding = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        // A folded line, a bare CR or a NUL are read differently by different servers.
        if (line.startsWith(' ') || line.startsWith('\t')) return QStringLiteral("cabeçalho dobrado");
        for (char c : line)
            if ((uchar(c) < 0x20 && c != '\t') || c == 0x7F)
                return QStringLiteral("cabeçalho com caracteres de controlo");
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) return QStringLiteral("cabeçalho sem nome");
        const QByteArrayView name = line.first(colon);
        if (name.contains(' ') || name.contains('\t')) return QStringLiteral("nome de cabeçalho com espaços");
        const QByteArray lower = name.toByteArray().toLower();
        const QByteArray value = trimmed(line.sliced(colon + 1));
        if (lower == "content-length") {
            if (++lengths > 1) return QStringLiteral("mais de um Content-Length");
            // Digits only, so a sign is refused. 15 digits stay below 2^63, so toLongLong cannot
            // overflow.
            if (value.isEmpty() || value.size() > 15) return QStringLiteral("Content-Length inválido");
            for (char c : value)
                if (c < '0' || c > '9') return QStringLiteral("Content-Length inválido");
            out.contentLength = value.toLongLong();
        } else if (lower == "transfer-encoding") {
            if (transferEncoding) return QStringLiteral("mais de um Transfer-Encoding");
            transferEncoding = true;
            // Only one coding is allowed, exactly "chunked" in any case. A list such as "gzip,
            // chunked" is refused.
            if (value.toLower() != "chunked") return QStringLiteral("Transfer-Encoding não suportado");
            out.chunked = true;
        } else if (lower == "content-type") {
            // Two readers could take either one.
            if (++contentTypes > 1) return QStringLiteral("mais de um Content-Type");
            out.contentType = value;
        } else if (lower == "content-encoding") {
            // A compressed body would reach the parser in another form than the one checked.
            if (!value.isEmpty() && value.toLower() != "identity")
                return QStringLiteral("Content-Encoding não suportado");
        } else if (lower == "connection") {
            // Connection may list several tokens; "close" among them is enough.
            for (const QByteArray &token : value.toLower().split(','))
                if (token.trimmed() == "close") out.closeRequested = true;
        } else if (lower == "expect") {
            if (value.toLower() == "100-continue") out.expectContinue = true;
        } else if (lower == "x-forwarded-for") {
            if (!out.forwardedFor.isEmpty()) out.forwardedFor += ',';
            out.forwardedFor += value;
        } else if (lower == "x-forwarded-proto") {
            out.forwardedProto = value.toLower();
        } else if (lower == "cookie") {
            if (!out.cookies.isEmpty()) out.cookies += "; ";
            out.cookies += value;
        } else if (lower == "soapaction") {
            if (!out.soapAction.isEmpty()) return QStringLiteral("mais de um SOAPAction");
            // An empty SOAPAction is kept as two quotes. It then still counts as present for the
            // duplicate test and is still passed on by engineHead.
            out.soapAction = value.isEmpty() ? QByteArray("\"\"") : value;
        }
    }
    // Checked after all lines, so the order of the two headers makes no difference.
    if (transferEncoding && lengths > 0) return QStringLiteral("Transfer-Encoding com Content-Length");
    return {};
}

QByteArray engineHead(const RequestHead &head, qint64 bodyLength)
{
    QByteArray out = head.method + ' ' + head.path + (head.http10 ? " HTTP/1.0\r\n" : " HTTP/1.1\r\n");
    if (!head.contentType.isEmpty()) out += "Content-Type: " + head.contentType + "\r\n";
    if (!head.soapAction.isEmpty()) out += "SOAPAction: " + head.soapAction + "\r\n";
    out += "Content-Length: " + QByteArray::number(bodyLength) + "\r\n\r\n";
    return out;
}

qint64 chunkedBodyLength(QByteArrayView body, qint64 limit)
{
    ChunkedScan scan;
    return chunkedBodyLength(body, limit, scan);
}

ChunkLine readChunkSize(QByteArrayView body, qsizetype pos, qint64 &size, qsizetype &next)
{
    const qsizetype eol = body.indexOf(QByteArrayView("\r\n"), pos);
    // Without a CRLF, fewer than 20 bytes after pos may still become a size line. With 20 or more
    // it cannot, so the body is refused rather than waited on.
    if (eol < 0)
        return pos + 20 > body.size() ? ChunkLine::Incomplete : ChunkLine::Malformed; // a size line is short
    QByteArrayView digits = body.sliced(pos, eol - pos);
    const qsizetype semicolon = digits.indexOf(';');
    if (semicolon >= 0) digits = digits.first(semicolon);
    digits = digits.trimmed();
    // At most eight hex digits keep the size below 2^32, so n * 16 + d cannot overflow. For
    // "1a;ext\r\n" at 0, the digits are "1a", the size is 26 and next is 8.
    if (digits.isEmpty() || digits.size() > 8) return ChunkLine::Malformed;
    qint64 n = 0;
    for (char c : digits) {
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) return ChunkLine::Malformed;
        n = n * 16 + d;
    }
    size = n;
    next = eol + 2;
    return ChunkLine::Read;
}

qint64 chunkedBodyLength(QByteArrayView body, qint64 limit, ChunkedScan &scan)
{
    qsizetype pos = scan.pos;
    qint64 data = scan.data;
    for (;;) {
        // Whole chunks are not read again on the next call.
        scan.pos = pos;
        scan.data = data;
        qint64 n = 0;
        switch (readChunkSize(body, pos, n, pos)) {
        case ChunkLine::Incomplete:
            return 0;
        case ChunkLine::Malformed:
            return -1;
        case ChunkLine::Read:
            break;
        }
        if (n == 0) {
            // Trailers, then the blank line; not many of them.
            const qsizetype trailers = pos;
            for (;;) {
                const qsizetype end = body.indexOf(QByteArrayView("\r\n"), pos);
                // The trailer section, counted from just after the last size line, may not pass
                // 8192 bytes, whether it is complete or not.
                if (end < 0) return body.size() - trailers > 8192 ? -1 : 0;
                if (end - trailers > 8192) return -1;
                // The blank line ends the body, and the result counts every byte of it. For
                // "3\r\nabc\r\n0\r\n\r\n", the data chunk ends at 8, the last size line at 11, and
                // the result is 13.
                if (end == pos) return end + 2;
                pos = end + 2;
            }
        }
        data += n;
        // The limit counts chunk data only. It is checked before waiting for that data, so an
        // oversized chunk is refused from its size line alone.
        if (data > limit) return -1;
        if (pos + n + 2 > body.size()) return 0;
        if (body.sliced(pos + n, 2) != QByteArrayView("\r\n")) return -1;
        pos += n + 2;
    }
}

QByteArray dechunked(QByteArrayView request, qsizetype headLength)
{
    const QByteArrayView body = request.sliced(headLength);
    QByteArray data;
    qsizetype pos = 0;
    for (;;) {
        qint64 n = 0;
        // Sizes are read again from the start. A missing or broken size line, or data that runs
        // past the body, gives an empty result.
        if (readChunkSize(body, pos, n, pos) != ChunkLine::Read) return {};
        if (n == 0) break;
        if (pos + n > body.size()) return {};
        data += body.sliced(pos, n);
        pos += n + 2;
    }
    QByteArray head;
    // Dropping the final CRLF leaves every header line ending in CRLF, so each search below finds
    // one.
    const QByteArrayView original = request.first(headLength - 2); // without the blank line
    for (qsizetype from = 0; from < original.size();) {
        const qsizetype eol = original.indexOf(QByteArrayView("\r\n"), from);
        const QByteArrayView line = original.sliced(from, eol - from);
        from = eol + 2;
        // Every Transfer-Encoding line is left out, whatever its case. Trailers are not carried
        // over either; only chunk data is.
        if (line.toByteArray().toLower().startsWith("transfer-encoding:")) continue;
        head += line.toByteArray() + "\r\n";
    }
    head += "Content-Length: " + QByteArray::number(data.size()) + "\r\n\r\n";
    return head + data;
}

QByteArray frameReply(QByteArray rendered, bool keepAlive, int keepAliveSeconds, const QByteArray &status,
                      qsizetype room)
{
    // A 100 Continue that the engine may have written first is not the reply.
    qsizetype start = std::clamp<qsizetype>(room, 0, rendered.size());
    auto at = [&] { return QByteArrayView(rendered).sliced(start); };
    // Index 9 is the first digit of the status code, so "HTTP/1.1 100 Continue" or any other 1xx
    // head is skipped, repeatedly, until a final reply.
    while (at().startsWith("HTTP/1.") && at().size() > 12 && at()[9] == '1') {
        const qsizetype end = at().indexOf(QByteArrayView("\r\n\r\n"));
        if (end < 0) break;
        start += end + 4;
    }
    const QByteArrayView reply = at();
    const qsizetype end = reply.indexOf(QByteArrayView("\r\n\r\n"));
    if (!reply.startsWith("HTTP/1.") || end < 0)
        return "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    const qsizetype bodySize = reply.size() - (end + 4);
    // Only the head is rewritten; the body (a download may be large) stays where it is.
    QByteArray head;
    head.reserve(end + 128);
    bool chunked = false;
    bool firstLine = true;
    // Going up to end + 2 takes the last header line with its CRLF and stops before the blank
    // line.
    for (qsizetype from = 0; from < end + 2;) {
        const qsizetype eol = reply.indexOf(QByteArrayView("\r\n"), from);
        const QByteArrayView line = reply.sliced(from, eol - from);
        from = eol + 2;
        if (firstLine) {
            firstLine = false;
            const qsizetype space = line.indexOf(' ');
            head += status.isEmpty() || space < 0 ? line.toByteArray()
                                                  : line.first(space + 1).toByteArray() + status;
            head += "\r\n";
            continue;
        }
        const QByteArray lower =
            line.first(std::max<qsizetype>(0, line.indexOf(':'))).toByteArray().toLower();
        if (lower == "connection" || lower == "keep-alive" || lower == "content-length") continue;
        if (lower == "transfer-encoding") chunked = true;
        head += line.toByteArray() + "\r\n";
    }
    // A chunked reply keeps its own framing. Otherwise the length is the number of bytes actually
    // after the head.
    if (!chunked) head += "Content-Length: " + QByteArray::number(bodySize) + "\r\n";
    if (keepAlive)
        head +=
            "Connection: keep-alive\r\nKeep-Alive: timeout=" + QByteArray::number(keepAliveSeconds) + "\r\n";
    else
        head += "Connection: close\r\n";
    head += "\r\n";
    const qsizetype bodyStart = start + end + 4;
    // bodyStart is the body's offset in rendered, counting room and any 1xx head. With room 256
    // and a 120-byte head, bodyStart is 376; a 150-byte new head is copied to 226 and the first
    // 226 bytes are dropped.
    if (head.size() <= bodyStart) {
        // Into the room before the body; dropping what precedes it moves the array's start only.
        std::memcpy(rendered.data() + bodyStart - head.size(), head.constData(), size_t(head.size()));
        rendered.remove(0, bodyStart - head.size());
        return rendered;
    }
    // A larger head replaces everything before the body, which moves the body.
    rendered.replace(0, bodyStart, head);
    return rendered;
}

} // namespace orvela::server
