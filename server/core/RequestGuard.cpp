#include "RequestGuard.h"

#include <QList>
#include <cstring>

namespace orvela::server {

namespace {

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Decodes one UTF-8 sequence at `i`; false on any malformed, overlong or surrogate form.
bool nextCodePoint(const unsigned char *p, size_t n, size_t &i, char32_t &c)
{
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
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF))) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    i += size_t(len);
    return true;
}

QByteArray trimmed(QByteArrayView v)
{
    return v.trimmed().toByteArray();
}

QString refusedCharacter()
{
    return QStringLiteral("Pedido recusado: o texto contém um carácter que o XML não permite (NUL, controlo "
                          "ou substituto isolado).");
}

// A header parameter such as boundary="..." of a Content-Type.
QByteArray parameter(const QByteArray &contentType, const QByteArray &name)
{
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        const qsizetype eq = p.indexOf('=');
        if (eq < 0 || p.left(eq).trimmed().toLower() != name) continue;
        QByteArray v = p.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
        return v;
    }
    return {};
}

} // namespace

qsizetype headLength(QByteArrayView buffer)
{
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
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty()) return QStringLiteral("pedido vazio");

    const QList<QByteArray> request = lines[0].toByteArray().split(' ');
    if (request.size() != 3 || request[0].isEmpty() || request[1].isEmpty() ||
        !request[2].startsWith("HTTP/1."))
        return QStringLiteral("linha de pedido inválida");
    out.method = request[0];
    out.path = request[1];

    int lengths = 0;
    bool transferEncoding = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        // A folded line, a bare CR or a NUL are read differently by different servers.
        if (line.startsWith(' ') || line.startsWith('\t')) return QStringLiteral("cabeçalho dobrado");
        if (line.contains('\r') || line.contains('\n') || line.contains('\0'))
            return QStringLiteral("cabeçalho com caracteres de controlo");
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) return QStringLiteral("cabeçalho sem nome");
        const QByteArrayView name = line.first(colon);
        if (name.contains(' ') || name.contains('\t')) return QStringLiteral("nome de cabeçalho com espaços");
        const QByteArray lower = name.toByteArray().toLower();
        const QByteArray value = trimmed(line.sliced(colon + 1));
        if (lower == "content-length") {
            if (++lengths > 1) return QStringLiteral("mais de um Content-Length");
            if (value.isEmpty() || value.size() > 15) return QStringLiteral("Content-Length inválido");
            for (char c : value)
                if (c < '0' || c > '9') return QStringLiteral("Content-Length inválido");
            out.contentLength = value.toLongLong();
        } else if (lower == "transfer-encoding") {
            if (transferEncoding) return QStringLiteral("mais de um Transfer-Encoding");
            transferEncoding = true;
            if (value.toLower() != "chunked") return QStringLiteral("Transfer-Encoding não suportado");
            out.chunked = true;
        } else if (lower == "content-type") {
            out.contentType = value;
        }
    }
    if (transferEncoding && lengths > 0) return QStringLiteral("Transfer-Encoding com Content-Length");
    return {};
}

qint64 chunkedBodyLength(QByteArrayView body, qint64 limit)
{
    qsizetype pos = 0;
    qint64 data = 0;
    for (;;) {
        const qsizetype eol = body.indexOf(QByteArrayView("\r\n"), pos);
        if (eol < 0) return pos + 20 > body.size() ? 0 : -1; // a size line is short
        QByteArrayView size = body.sliced(pos, eol - pos);
        const qsizetype semicolon = size.indexOf(';');
        if (semicolon >= 0) size = size.first(semicolon);
        size = size.trimmed();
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
            // Trailers, then the blank line.
            for (;;) {
                const qsizetype end = body.indexOf(QByteArrayView("\r\n"), pos);
                if (end < 0) return 0;
                if (end == pos) return end + 2;
                pos = end + 2;
            }
        }
        data += n;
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
    const QByteArrayView original = request.first(headLength - 2); // without the blank line
    for (qsizetype from = 0; from < original.size();) {
        const qsizetype eol = original.indexOf(QByteArrayView("\r\n"), from);
        const QByteArrayView line = original.sliced(from, eol - from);
        from = eol + 2;
        if (line.toByteArray().toLower().startsWith("transfer-encoding:")) continue;
        head += line.toByteArray() + "\r\n";
    }
    head += "Content-Length: " + QByteArray::number(data.size()) + "\r\n\r\n";
    return head + data;
}

QString envelopeOf(QByteArrayView body, const QByteArray &contentType, QByteArrayView &envelope)
{
    envelope = body;
    const QByteArray type = contentType.split(';').value(0).trimmed().toLower();
    if (type != "multipart/related") return {};
    const QString unterminated = QStringLiteral("Pedido recusado: a mensagem MIME termina antes do fim.");
    const QByteArray boundary = parameter(contentType, "boundary");
    if (boundary.isEmpty()) return QStringLiteral("Pedido recusado: a mensagem MIME não indica a fronteira.");
    const QByteArray delimiter = "--" + boundary;
    qsizetype start = body.startsWith(delimiter) ? 0 : body.indexOf(QByteArrayView("\r\n" + delimiter));
    if (start < 0) return unterminated;
    if (start > 0) start += 2;
    const qsizetype headers = body.indexOf(QByteArrayView("\r\n\r\n"), start);
    if (headers < 0) return unterminated;
    const qsizetype content = headers + 4;
    const qsizetype next = body.indexOf(QByteArrayView("\r\n" + delimiter), content);
    if (next < 0) return unterminated;
    // The body must hold its closing delimiter: a reader would otherwise wait for more parts.
    if (body.indexOf(QByteArrayView("\r\n" + delimiter + "--"), next) < 0) return unterminated;
    envelope = body.sliced(content, next - content);
    return {};
}

QString checkEnvelope(QByteArrayView xml, const XmlLimits &limits)
{
    const auto *p = reinterpret_cast<const unsigned char *>(xml.data());
    const size_t n = size_t(xml.size());

    // Characters, written or as references, in [from, to).
    auto allowed = [&](size_t from, size_t to) {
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
        return at < 0 ? n : size_t(at) + std::strlen(what);
    };

    int depth = 0;
    size_t i = 0;
    while (i < n) {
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
            --depth;
            end = find(i, ">");
        } else {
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
                } else if (c == '>') {
                    break;
                }
            }
            if (attributes > limits.maxAttributes)
                return QString("Pedido recusado: um elemento tem mais de %1 atributos.")
                    .arg(limits.maxAttributes);
            const bool selfClosing = j < n && p[j - 1] == '/';
            if (!selfClosing && ++depth > limits.maxDepth)
                return QString("Pedido recusado: o documento tem mais de %1 níveis de elementos.")
                    .arg(limits.maxDepth);
            end = std::min(j + 1, n);
        }
        if (!allowed(i, end)) return refusedCharacter();
        i = end;
    }
    return {};
}

bool isAllowedText(std::string_view utf8)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    for (size_t i = 0; i < utf8.size();) {
        char32_t c;
        if (!nextCodePoint(p, utf8.size(), i, c) || !isXmlChar(c)) return false;
    }
    return true;
}

} // namespace orvela::server
