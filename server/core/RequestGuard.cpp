/*
 * Checks HTTP requests and the SOAP XML inside them so that this code and the engine behind it
 * read each request alike, and reshapes requests and replies at that boundary. parseHead turns the
 * head that headLength finds into a RequestHead, refusing header forms that two readers could take
 * differently. chunkedBodyLength measures a chunked body as it arrives, dechunked and engineHead
 * rewrite a request into plain Content-Length form, envelopeOf picks the XML out of a
 * multipart/related body, and checkEnvelope vets that XML's characters and structure. These
 * checkers return a refusal text, empty when the input passes. frameReply sets the framing headers
 * of the engine's reply, and the address helpers compare client addresses in one 16-byte form.
 */
#include "RequestGuard.h"

#include <QList>
#include <QSet>
#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <cstring>

namespace orvela::server {

namespace {

// The XML 1.0 Char ranges: tab, LF, CR, and every code point from U+0020 to U+10FFFF except the
// surrogates, U+FFFE and U+FFFF.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Decodes one UTF-8 sequence at `i`; false on any malformed, overlong or surrogate form.
bool nextCodePoint(const unsigned char *p, size_t n, size_t &i, char32_t &c)
{
    // Lead bytes 0xC0 and 0xC1, which are always overlong, and those above 0xF4, which lie beyond
    // U+10FFFF, fall to the final else. `i` moves only on success.
    const unsigned char b = p[i];
    int len;
    if (b < 0x80) {
        c = b;
        len = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        c = b & 0x1F;
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        c = b & 0x0F;
        len = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
        c = b & 0x07;
        len = 4;
    } else {
        return false;
    }
    if (i + size_t(len) > n) return false;
    for (int k = 1; k < len; ++k) {
        if ((p[i + size_t(k)] & 0xC0) != 0x80) return false;
        c = (c << 6) | (p[i + size_t(k)] & 0x3F);
    }
    // Overlong three- and four-byte forms are caught after decoding: E0 80 80 decodes to 0, which
    // is below 0x800, and is refused.
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF))) return false;
    // ED A0 80 decodes to U+D800, a surrogate, which UTF-8 must not carry.
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    i += size_t(len);
    return true;
}

QByteArray trimmed(QByteArrayView v)
{
    return v.trimmed().toByteArray();
}

QString deadlineText()
{
    return QStringLiteral("Pedido recusado: a leitura do pedido excedeu o tempo permitido.");
}

QString refusedCharacter()
{
    return QStringLiteral("Pedido recusado: o texto contém um carácter que o XML não permite (NUL, controlo "
                          "ou substituto isolado).");
}

// The boundary and start parameters of a multipart Content-Type, read so that no other
// reader can take them differently: false for a parameter given twice, a quoted value with a
// quote, backslash or separator inside, or a boundary outside the characters that need no
// care at all.
bool contentTypeParameters(const QByteArray &contentType, QByteArray &boundary, QByteArray &start,
                           bool &hasStart)
{
    // The outputs are cleared first, so a false return or a missing parameter leaves them empty.
    boundary.clear();
    start.clear();
    hasStart = false;
    bool hasBoundary = false;
    const qsizetype n = contentType.size();
    qsizetype i = contentType.indexOf(';');
    // Without a ';' there are no parameters. This is accepted with an empty boundary, which
    // envelopeOf then refuses.
    if (i < 0) return true;
    while (i < n) {
        ++i; // past ';'
        while (i < n && (contentType[i] == ' ' || contentType[i] == '\t'))
            ++i;
        // A trailing ';' followed only by blanks ends the list.
        if (i >= n) break;
        const qsizetype eq = contentType.indexOf('=', i);
        if (eq < 0) return false;
        const QByteArray name = contentType.mid(i, eq - i).trimmed().toLower();
        if (name.isEmpty() || name.contains(';') || name.contains('"')) return false;
        i = eq + 1;
        QByteArray value;
        // Quoted values have no escapes: the next quote closes the value, and only blanks may
        // stand between it and the following ';'.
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
            // An unquoted value runs to the next ';' and is trimmed: in "boundary= xyz ;start=<a>"
            // the boundary is "xyz".
            value = contentType.mid(i, (semicolon < 0 ? n : semicolon) - i).trimmed();
            i = semicolon < 0 ? n : semicolon;
        }
        // Every parameter, known or not, must be at most 200 bytes of printable ASCII with no
        // backslash, ';', ',' or '"'.
        if (value.size() > 200) return false;
        for (char c : value)
            if (c == '\\' || c == ';' || c == ',' || c == '"' || c < 0x20 || c > 0x7E) return false;
        if (name == "boundary") {
            if (hasBoundary) return false;
            hasBoundary = true;
            // Boundary bytes are limited to letters, digits and "'()+_-./:=?". A NUL cannot reach
            // strchr here, because bytes below 0x20 were refused above.
            for (char c : value)
                if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("'()+_-./:=?", c))
                    return false;
            boundary = value;
        } else if (name == "start") {
            if (hasStart) return false;
            hasStart = true;
            // Parameters with other names pass the checks above and are otherwise ignored.
            start = value;
        }
    }
    return true;
}

} // namespace

// Length of the head including its blank line, or 0 while the buffer does not yet hold "\r\n\r\n".
// For example, "GET / HTTP/1.1\r\n\r\n" gives 18.
qsizetype headLength(QByteArrayView buffer)
{
    const qsizetype end = buffer.indexOf(QByteArrayView("\r\n\r\n"));
    return end < 0 ? 0 : end + 4;
}

QString parseHead(QByteArrayView head, RequestHead &out)
{
    // Returns a reason text on refusal and an empty one on success. `out` is reset first, so no
    // field survives from an earlier request.
    out = {};
    QList<QByteArrayView> lines;
    // Only lines ending in CRLF are taken. The blank line that closes the head yields empty lines
    // at the end, which are removed next.
    for (qsizetype from = 0; from < head.size();) {
        const qsizetype eol = head.indexOf(QByteArrayView("\r\n"), from);
        if (eol < 0) break;
        lines.append(head.sliced(from, eol - from));
        from = eol + 2;
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty()) return QStringLiteral("pedido vazio");

    // Three tokens apart by single spaces, nothing else: a bare CR or LF here would end the line
    // for another reader, and what follows it would be read as a head nobody checked.
    const QByteArrayView requestLine = lines[0];
    // Example: "POST /svc HTTP/1.1" has its spaces at 4 and 9. A leading space, two adjacent
    // spaces or a third space is refused.
    const qsizetype sp1 = requestLine.indexOf(' ');
    const qsizetype sp2 = sp1 < 0 ? -1 : requestLine.indexOf(' ', sp1 + 1);
    if (sp1 <= 0 || sp2 <= sp1 + 1 || requestLine.indexOf(' ', sp2 + 1) >= 0)
        return QStringLiteral("linha de pedido inválida");
    const QByteArrayView method = requestLine.first(sp1);
    const QByteArrayView path = requestLine.sliced(sp1 + 1, sp2 - sp1 - 1);
    const QByteArrayView version = requestLine.sliced(sp2 + 1);
    // Method bytes must be HTTP token characters. The '\0' test is needed because strchr would
    // find a NUL as its string's own terminator.
    for (char c : method)
        if (!std::isalnum(static_cast<unsigned char>(c)) && (c == '\0' || !std::strchr("!#$%&'*+-.^_`|~", c)))
            return QStringLiteral("linha de pedido inválida");
    // The path may hold only visible ASCII, 0x21 to 0x7E.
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
        // Tab is the one control byte allowed in a header line.
        for (char c : line)
            if ((uchar(c) < 0x20 && c != '\t') || c == 0x7F)
                return QStringLiteral("cabeçalho com caracteres de controlo");
        const qsizetype colon = line.indexOf(':');
        // A colon at position 0 means an empty name and is refused like a missing colon.
        if (colon <= 0) return QStringLiteral("cabeçalho sem nome");
        const QByteArrayView name = line.first(colon);
        if (name.contains(' ') || name.contains('\t')) return QStringLiteral("nome de cabeçalho com espaços");
        const QByteArray lower = name.toByteArray().toLower();
        const QByteArray value = trimmed(line.sliced(colon + 1));
        if (lower == "content-length") {
            if (++lengths > 1) return QStringLiteral("mais de um Content-Length");
            // At most 15 digits, so toLongLong cannot overflow, and no sign or blank slips
            // through.
            if (value.isEmpty() || value.size() > 15) return QStringLiteral("Content-Length inválido");
            for (char c : value)
                if (c < '0' || c > '9') return QStringLiteral("Content-Length inválido");
            out.contentLength = value.toLongLong();
        } else if (lower == "transfer-encoding") {
            if (transferEncoding) return QStringLiteral("mais de um Transfer-Encoding");
            transferEncoding = true;
            // Only a bare "chunked" is accepted; a list such as "gzip, chunked" is refused.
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
            // Connection is a comma list, so "keep-alive, Close" still sets closeRequested.
            for (const QByteArray &token : value.toLower().split(','))
                if (token.trimmed() == "close") out.closeRequested = true;
        } else if (lower == "expect") {
            if (value.toLower() == "100-continue") out.expectContinue = true;
        } else if (lower == "x-forwarded-for") {
            // Repeated X-Forwarded-For headers are joined with commas in arrival order, so
            // forwardedClient reads the last entry across all of them.
            if (!out.forwardedFor.isEmpty()) out.forwardedFor += ',';
            out.forwardedFor += value;
        } else if (lower == "x-forwarded-proto") {
            out.forwardedProto = value.toLower();
        } else if (lower == "cookie") {
            // Repeated Cookie headers are joined with "; ".
            if (!out.cookies.isEmpty()) out.cookies += "; ";
            out.cookies += value;
        } else if (lower == "soapaction") {
            if (!out.soapAction.isEmpty()) return QStringLiteral("mais de um SOAPAction");
            // An empty SOAPAction is stored as a pair of quotes. soapAction is therefore empty
            // only while no such header has been seen, and a second header is still caught above.
            out.soapAction = value.isEmpty() ? QByteArray("\"\"") : value;
        }
    }
    // A request carrying both framing headers is refused whatever their values.
    if (transferEncoding && lengths > 0) return QStringLiteral("Transfer-Encoding com Content-Length");
    return {};
}

QByteArray engineHead(const RequestHead &head, qint64 bodyLength)
{
    // Only the request line, Content-Type, SOAPAction and the given length are written; every
    // other client header is left out. With method POST, path /x, bodyLength 12 and the other two
    // fields empty, the result is "POST /x HTTP/1.1\r\nContent-Length: 12\r\n\r\n".
    QByteArray out = head.method + ' ' + head.path + (head.http10 ? " HTTP/1.0\r\n" : " HTTP/1.1\r\n");
    if (!head.contentType.isEmpty()) out += "Content-Type: " + head.contentType + "\r\n";
    if (!head.soapAction.isEmpty()) out += "SOAPAction: " + head.soapAction + "\r\n";
    out += "Content-Length: " + QByteArray::number(bodyLength) + "\r\n\r\n";
    return out;
}

qint64 chunkedBodyLength(QByteArrayView body, qint64 limit)
{
    // Scans from the start with a fresh state; the overload taking a ChunkedScan lets a caller
    // resume.
    ChunkedScan scan;
    return chunkedBodyLength(body, limit, scan);
}

// Returns the length of the whole chunked body up to and including its final blank line, 0 while
// more bytes are needed, or -1 when the body is malformed or its data exceeds `limit`. For
// example, "5\r\nhello\r\n0\r\n\r\n" gives 15, with 5 data bytes counted.
qint64 chunkedBodyLength(QByteArrayView body, qint64 limit, ChunkedScan &scan)
{
    qsizetype pos = scan.pos;
    qint64 data = scan.data;
    for (;;) {
        // Whole chunks are not read again on the next call.
        scan.pos = pos;
        scan.data = data;
        const qsizetype eol = body.indexOf(QByteArrayView("\r\n"), pos);
        // Without a CRLF, up to 19 remaining bytes count as a size line still arriving; 20 or more
        // are refused.
        if (eol < 0) return pos + 20 > body.size() ? 0 : -1; // a size line is short
        QByteArrayView size = body.sliced(pos, eol - pos);
        const qsizetype semicolon = size.indexOf(';');
        if (semicolon >= 0) size = size.first(semicolon);
        size = size.trimmed();
        // Any extension after ';' has been cut off. At most eight hex digits remain, so one chunk
        // is below 2^32 bytes.
        if (size.isEmpty() || size.size() > 8) return -1;
        qint64 n = 0;
        for (char c : size) {
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0) return -1;
            n = n * 16 + d;
        }
        pos = eol + 2;
        if (n == 0) {
            // Trailers, then the blank line; not many of them.
            const qsizetype trailers = pos;
            for (;;) {
                const qsizetype end = body.indexOf(QByteArrayView("\r\n"), pos);
                // Trailer lines may take up to 8192 bytes in all, counted from the end of the zero
                // size line; while no CRLF has arrived, the wait lasts only within that bound.
                if (end < 0) return body.size() - trailers > 8192 ? -1 : 0;
                if (end - trailers > 8192) return -1;
                // An empty line ends the trailers, and the result is the offset just past it.
                if (end == pos) return end + 2;
                pos = end + 2;
            }
        }
        data += n;
        // The limit is checked against the declared size before that chunk's data has arrived, so
        // an oversized chunk is refused early.
        if (data > limit) return -1;
        if (pos + n + 2 > body.size()) return 0;
        // Each chunk's data must be followed directly by CRLF.
        if (body.sliced(pos + n, 2) != QByteArrayView("\r\n")) return -1;
        pos += n + 2;
    }
}

QByteArray dechunked(QByteArrayView request, qsizetype headLength)
{
    // The chunk data is joined, trailers are dropped and Transfer-Encoding lines are removed from
    // the head. An empty array comes back when a size line lacks its CRLF, is not hex, or declares
    // more data than is present.
    const QByteArrayView body = request.sliced(headLength);
    QByteArray data;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype eol = body.indexOf(QByteArrayView("\r\n"), pos);
        if (eol < 0) return {};
        QByteArrayView size = body.sliced(pos, eol - pos);
        const qsizetype semicolon = size.indexOf(';');
        if (semicolon >= 0) size = size.first(semicolon);
        bool ok = false;
        const qint64 n = size.trimmed().toByteArray().toLongLong(&ok, 16);
        if (!ok || n < 0) return {};
        pos = eol + 2;
        if (n == 0) break;
        if (pos + n > body.size()) return {};
        data += body.sliced(pos, n);
        pos += n + 2;
    }
    QByteArray head;
    // headLength - 2 keeps the CRLF of the last header line, so every line below finds its end.
    const QByteArrayView original = request.first(headLength - 2); // without the blank line
    for (qsizetype from = 0; from < original.size();) {
        const qsizetype eol = original.indexOf(QByteArrayView("\r\n"), from);
        const QByteArrayView line = original.sliced(from, eol - from);
        from = eol + 2;
        // The match ignores case, so both "Transfer-Encoding: chunked" and
        // "transfer-encoding:chunked" are removed.
        if (line.toByteArray().toLower().startsWith("transfer-encoding:")) continue;
        head += line.toByteArray() + "\r\n";
    }
    // Example: "5\r\nhello\r\n0\r\n\r\n" gives the body "hello" and "Content-Length: 5".
    head += "Content-Length: " + QByteArray::number(data.size()) + "\r\n\r\n";
    return head + data;
}

QString envelopeOf(QByteArrayView body, const QByteArray &contentType, QByteArrayView &envelope,
                   bool mimeAllowed)
{
    // `envelope` starts as the whole body, which is what a request that is not multipart keeps.
    envelope = body;
    // Only the media type before the first ';' is compared, in lower case.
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
    // With boundary "b", the body must either begin with "--b\r\n" or have that line right after a
    // CRLF; a first "--" anywhere else is refused.
    if (first > 0 && (first < 2 || body.sliced(first - 2, 2) != QByteArrayView("\r\n"))) return ambiguous;
    if (!body.sliced(first).startsWith(QByteArrayView(delimiter + "\r\n"))) {
        // Fewer bytes than the delimiter line needs may just be a body cut short, so that case is
        // reported as unterminated.
        return body.size() - first < delimiter.size() + 2 ? unterminated : ambiguous;
    }
    const qsizetype headers = first + delimiter.size() + 2;
    // Searching from headers - 2 lets the CRLF that ends the delimiter line pair with an immediate
    // blank line, so a part with no headers gives blank == headers - 2.
    const qsizetype blank = body.indexOf(QByteArrayView("\r\n\r\n"), headers - 2);
    if (blank < 0) return unterminated;
    // The root part's headers, one plain line each; its Content-ID is what `start` must name.
    QByteArray id;
    int ids = 0;
    if (blank > headers - 2) {
        const QByteArrayView lines = body.sliced(headers, blank - headers);
        // The last line has no CRLF of its own; `from <= size`, together with eol = size, takes it
        // as well.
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
            // Only leading blanks and control bytes are stripped, so a value ending in one is
            // refused rather than compared with a different tail.
            if (!value.isEmpty() && uchar(value.back()) <= 32) return ambiguous;
            if (name == "content-id") {
                ++ids;
                id = value;
            } else if (name == "content-disposition") {
                return ambiguous; // the engine may take a name from it as the part's id
            } else if (name == "content-transfer-encoding") {
                const QByteArray e = value.toLower();
                // Only encodings that leave the part's bytes as they are pass.
                if (e != "8bit" && e != "7bit" && e != "binary") return ambiguous;
            }
        }
    }
    if (ids > 1) return ambiguous;
    // start is compared byte for byte with the Content-ID as written, angle brackets included.
    // Without a start parameter, a single Content-ID or none is accepted.
    if (hasStart && id != start)
        return QStringLiteral("Pedido recusado: o início indicado não é a primeira parte da mensagem MIME.");
    const qsizetype content = blank + 4;
    // The root part ends at the CRLF before the next delimiter; that CRLF belongs to the
    // delimiter, not to the envelope.
    const qsizetype next = body.indexOf(QByteArrayView("\r\n" + delimiter), content);
    if (next < 0) return unterminated;
    // The body must hold its closing delimiter: a reader would otherwise wait for more parts.
    if (body.indexOf(QByteArrayView("\r\n" + delimiter + "--"), next) < 0) return unterminated;
    envelope = body.sliced(content, next - content);
    return {};
}

QString checkEnvelope(QByteArrayView xml, const XmlLimits &limits)
{
    // Walks the envelope once, splitting it into runs of text and pieces of markup; every piece
    // may hold only XML characters. Start tags are counted for depth, for attributes per element
    // and for distinct attribute names across the document.
    const auto *p = reinterpret_cast<const unsigned char *>(xml.data());
    const size_t n = size_t(xml.size());

    // Characters, written or as references, in [from, to).
    auto allowed = [&](size_t from, size_t to) {
        // Numeric references are decoded and must name an XML character: "&#x1F600;" passes, while
        // "&#0;" and "&#xFFFE;" are refused. Named references such as "&amp;" are checked as plain
        // bytes.
        for (size_t k = from; k < to;) {
            if (p[k] == '&' && k + 1 < to && p[k + 1] == '#') {
                size_t j = k + 2;
                const bool hex = j < to && (p[j] == 'x' || p[j] == 'X');
                if (hex) ++j;
                char32_t value = 0;
                size_t digits = 0;
                for (; j < to && p[j] != ';'; ++j, ++digits) {
                    const unsigned char c = p[j];
                    int d = c >= '0' && c <= '9' ? c - '0' : -1;
                    if (hex && d < 0)
                        d = c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
                    // A ninth digit is refused before `value` can overflow.
                    if (d < 0 || digits >= 8) return false;
                    value = value * (hex ? 16 : 10) + char32_t(d);
                }
                if (j >= to || digits == 0 || !isXmlChar(value)) return false;
                k = j + 1;
                continue;
            }
            char32_t c;
            if (!nextCodePoint(p, to, k, c) || !isXmlChar(c)) return false;
        }
        return true;
    };
    auto find = [&](size_t from, const char *what) {
        const qsizetype at = xml.indexOf(QByteArrayView(what), qsizetype(from));
        // Returns the offset just past `what`, or the end when it is missing, so an unclosed
        // comment or CDATA section runs to the end and is still checked.
        return at < 0 ? n : size_t(at) + std::strlen(what);
    };

    // The first thing must be markup: the SOAP engine takes a body that starts otherwise for
    // a compressed or DIME one, which was not what was checked here.
    {
        // A UTF-8 byte order mark and blanks may come before the first '<'; an empty or all-blank
        // body passes this test.
        size_t k = xml.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        while (k < n && (p[k] == ' ' || p[k] == '\t' || p[k] == '\r' || p[k] == '\n'))
            ++k;
        if (k < n && p[k] != '<') return QStringLiteral("Pedido recusado: o corpo não é um documento XML.");
    }
    // The clock is looked at every 64 KiB of progress.
    size_t nextClockAt = 64 * 1024;
    auto expired = [&](size_t at) {
        if (limits.deadlineMs <= 0 || at < nextClockAt) return false;
        nextClockAt = at + 64 * 1024;
        // deadlineMs is a point in time on the steady clock, in milliseconds since that clock's
        // epoch, not a duration; a value of 0 or less turns the check off.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count() > limits.deadlineMs;
    };
    int depth = 0;
    bool rootClosed = false;
    QSet<QByteArrayView> names; // views into `xml`, which outlives them
    size_t i = 0;
    while (i < n) {
        if (expired(i)) return deadlineText();
        if (p[i] != '<') {
            const qsizetype lt = xml.indexOf('<', qsizetype(i));
            const size_t end = lt < 0 ? n : size_t(lt);
            if (!allowed(i, end)) return refusedCharacter();
            i = end;
            continue;
        }
        const QByteArrayView rest = xml.sliced(qsizetype(i));
        size_t end;
        if (rest.startsWith("<!--")) {
            end = find(i, "-->");
        } else if (rest.startsWith("<![CDATA[")) {
            end = find(i, "]]>");
        } else if (rest.startsWith("<?")) {
            end = find(i, "?>");
        } else if (rest.startsWith("<!")) {
            end = find(i, ">");
        } else if (rest.startsWith("</")) {
            // An end tag that brings depth back to 0 marks the top element as closed.
            if (--depth == 0) rootClosed = true;
            end = find(i, ">");
        } else {
            if (rootClosed && limits.closedRoot)
                return QStringLiteral("Pedido recusado: o envelope tem mais de um elemento de topo.");
            // A start tag: every '=' outside quoted values is one attribute, namespace
            // declarations included.
            int attributes = 0;
            char quote = 0;
            size_t j = i + 1;
            for (; j < n; ++j) {
                const char c = char(p[j]);
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    ++attributes;
                    size_t e = j;
                    // The attribute name is the run of bytes before '=', back to a blank or quote,
                    // with blanks before '=' skipped: in <a x = "1"> it is "x".
                    while (e > i + 1 && std::isspace(p[e - 1]))
                        --e;
                    size_t b = e;
                    while (b > i + 1 && !std::isspace(p[b - 1]) && p[b - 1] != '"' && p[b - 1] != '\'')
                        --b;
                    // `names` counts distinct names over the whole document, so one name repeated
                    // on many elements counts once.
                    names.insert(xml.sliced(qsizetype(b), qsizetype(e - b)));
                    if (names.size() > limits.maxAttributeNames)
                        return QString("Pedido recusado: o documento tem mais de %1 nomes de atributos.")
                            .arg(limits.maxAttributeNames);
                } else if (c == '>') {
                    break;
                }
            }
            if (attributes > limits.maxAttributes)
                return QString("Pedido recusado: um elemento tem mais de %1 atributos.")
                    .arg(limits.maxAttributes);
            // j < n means the tag ended with '>'. An empty-element tag at depth 0 closes the top
            // element by itself, while any other start tag adds a level of depth.
            const bool selfClosing = j < n && p[j - 1] == '/';
            if (selfClosing && depth == 0) rootClosed = true;
            if (!selfClosing && ++depth > limits.maxDepth)
                return QString("Pedido recusado: o documento tem mais de %1 níveis de elementos.")
                    .arg(limits.maxDepth);
            // For a tag with no '>' the piece runs to the end of the input.
            end = std::min(j + 1, n);
        }
        if (!allowed(i, end)) return refusedCharacter();
        i = end;
    }
    // Only when closedRoot is set must the top element end before the input does.
    if (limits.closedRoot && !rootClosed)
        return QStringLiteral("Pedido recusado: o envelope não termina na sua parte da mensagem MIME.");
    return {};
}

bool isAllowedText(std::string_view utf8)
{
    // Empty text passes; otherwise every code point must be well-formed UTF-8 and an XML
    // character.
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    for (size_t i = 0; i < utf8.size();) {
        char32_t c;
        if (!nextCodePoint(p, utf8.size(), i, c) || !isXmlChar(c)) return false;
    }
    return true;
}

QByteArray frameReply(QByteArray rendered, bool keepAlive, int keepAliveSeconds, const QByteArray &status)
{
    // A 100 Continue that the engine may have written first is not the reply.
    qsizetype start = 0;
    auto at = [&] { return QByteArrayView(rendered).sliced(start); };
    // A reply whose status starts with 1 is skipped: "HTTP/1.1 100 Continue\r\n\r\n" is 25 bytes
    // and leaves start at 25. Several such replies in a row are all skipped.
    while (at().startsWith("HTTP/1.") && at().size() > 12 && at()[9] == '1') {
        const qsizetype end = at().indexOf(QByteArrayView("\r\n\r\n"));
        if (end < 0) break;
        start += end + 4;
    }
    const QByteArrayView reply = at();
    const qsizetype end = reply.indexOf(QByteArrayView("\r\n\r\n"));
    // What remains must be an HTTP/1.x head with its blank line; otherwise a bare 500 reply that
    // closes the connection is returned.
    if (!reply.startsWith("HTTP/1.") || end < 0)
        return "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    const qsizetype bodySize = reply.size() - (end + 4);
    // Only the head is rewritten; the body (a download may be large) stays where it is.
    QByteArray head;
    head.reserve(end + 128);
    bool chunked = false;
    bool firstLine = true;
    // The lines up to `end` form the head; the blank line is not among them.
    for (qsizetype from = 0; from < end + 2;) {
        const qsizetype eol = reply.indexOf(QByteArrayView("\r\n"), from);
        const QByteArrayView line = reply.sliced(from, eol - from);
        from = eol + 2;
        if (firstLine) {
            firstLine = false;
            const qsizetype space = line.indexOf(' ');
            // A given status replaces everything after the first space, so "HTTP/1.1 500 Error"
            // with status "200 OK" becomes "HTTP/1.1 200 OK".
            head += status.isEmpty() || space < 0 ? line.toByteArray()
                                                  : line.first(space + 1).toByteArray() + status;
            head += "\r\n";
            continue;
        }
        // A line without a colon yields an empty name and is kept as it stands.
        const QByteArray lower =
            line.first(std::max<qsizetype>(0, line.indexOf(':'))).toByteArray().toLower();
        // The engine's own framing headers are dropped and written again below, from the real body
        // size and the caller's keep-alive choice.
        if (lower == "connection" || lower == "keep-alive" || lower == "content-length") continue;
        if (lower == "transfer-encoding") chunked = true;
        head += line.toByteArray() + "\r\n";
    }
    if (!chunked) head += "Content-Length: " + QByteArray::number(bodySize) + "\r\n";
    if (keepAlive)
        head +=
            "Connection: keep-alive\r\nKeep-Alive: timeout=" + QByteArray::number(keepAliveSeconds) + "\r\n";
    else
        head += "Connection: close\r\n";
    head += "\r\n";
    // The skipped interim replies and the old head are replaced together, while the body bytes
    // stay in place.
    rendered.replace(0, start + end + 4, head);
    return rendered;
}

namespace {

bool toBytes(const QString &address, std::array<quint8, 16> &out)
{
    const QByteArray text = address.trimmed().toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1) {
        out = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        std::memcpy(out.data() + 12, &v4, 4);
        return true;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) != 1) return false;
    std::memcpy(out.data(), v6.s6_addr, 16);
    return true;
}

bool isMapped(const std::array<quint8, 16> &a)
{
    static const quint8 prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(a.data(), prefix, 12) == 0;
}

} // namespace

bool AddressRange::parse(const QString &text, AddressRange &out)
{
    const qsizetype slash = text.indexOf(u'/');
    if (!toBytes(slash < 0 ? text : text.left(slash), out.base)) return false;
    const bool v4 = isMapped(out.base) && !text.left(slash).contains(u':');
    const int width = v4 ? 32 : 128;
    int bits = width;
    if (slash >= 0) {
        bool ok = false;
        bits = text.mid(slash + 1).toInt(&ok);
        if (!ok || bits < 0 || bits > width) return false;
    }
    out.bits = v4 ? 96 + bits : bits;
    return true;
}

bool AddressRange::contains(const QString &address) const
{
    std::array<quint8, 16> a{};
    if (!toBytes(address, a)) return false;
    // Compares the first `bits` bits, most significant first. With 0 bits, every address that
    // parses matches; text that does not parse never matches.
    for (int bit = 0; bit < bits; ++bit) {
        const quint8 mask = quint8(0x80 >> (bit % 8));
        if ((a[size_t(bit / 8)] & mask) != (base[size_t(bit / 8)] & mask)) return false;
    }
    return true;
}

QString addressGroup(const QString &address)
{
    std::array<quint8, 16> a{};
    // IPv4 addresses come back as given, and IPv6 ones are cut to their /64:
    // "2001:db8:1:2:3:4:5:6" gives "2001:db8:1:2::/64".
    if (!toBytes(address, a) || isMapped(a)) return address;
    std::fill(a.begin() + 8, a.end(), 0);
    char buf[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, a.data(), buf, sizeof buf);
    return QString::fromLatin1(buf) + "/64";
}

QString forwardedClient(QByteArrayView header)
{
    const qsizetype comma = header.lastIndexOf(',');
    const QString last = QString::fromLatin1(header.sliced(comma + 1).trimmed());
    std::array<quint8, 16> a{};
    if (!toBytes(last, a)) return {};
    char buf[INET6_ADDRSTRLEN] = {};
    if (isMapped(a))
        inet_ntop(AF_INET, a.data() + 12, buf, sizeof buf);
    else
        inet_ntop(AF_INET6, a.data(), buf, sizeof buf);
    return QString::fromLatin1(buf);
}

} // namespace orvela::server
