/*
 * Walks a request body's bytes once, without an XML parser, and returns a refusal message on the
 * first problem it meets. It refuses a body that does not start with markup, that holds anything
 * other than well-formed UTF-8 of XML-allowed characters, or that writes a disallowed character
 * reference. It also refuses one that breaks the attribute, attribute-name, depth, deadline or
 * single-root limits of XmlLimits. Text runs and every markup construct go through the same
 * character check over their byte range, while start tags also feed the attribute and depth
 * counts. isAllowedText applies the character rule alone to decoded text.
 */
#include "XmlScan.h"

#include <QSet>
#include <cctype>
#include <chrono>
#include <cstring>

namespace orvela::server {

namespace {

bool isXmlChar(char32_t c)
{
    // This is XML 1.0's Char production: tab, line feed, carriage return and the listed ranges, so
    // NUL, other C0 controls, surrogates, U+FFFE and U+FFFF are refused.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Decodes one UTF-8 sequence at `i`; false on any malformed, overlong or surrogate form.
bool nextCodePoint(const unsigned char *p, size_t n, size_t &i, char32_t &c)
{
    const unsigned char b = p[i];
    int len;
    // Lead bytes 0xC0, 0xC1 and 0xF5 and above are refused outright, as are stray continuation
    // bytes 0x80 to 0xBF.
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
    // A sequence cut off by n, which may be the end of a checked range rather than of the buffer,
    // is malformed.
    if (i + size_t(len) > n) return false;
    for (int k = 1; k < len; ++k) {
        if ((p[i + size_t(k)] & 0xC0) != 0x80) return false;
        c = (c << 6) | (p[i + size_t(k)] & 0x3F);
    }
    // Overlong and out-of-range forms are refused: E0 80 80 decodes to 0 in three bytes, which is
    // below 0x800.
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF))) return false;
    // ED A0 80 decodes to 0xD800, a surrogate, and is refused.
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    // `i` moves only on success.
    i += size_t(len);
    return true;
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

} // namespace

QString checkEnvelope(QByteArrayView xml, const XmlLimits &limits)
{
    const auto *p = reinterpret_cast<const unsigned char *>(xml.data());
    const size_t n = size_t(xml.size());

    // Characters, written or as references, in [from, to).
    auto allowed = [&](size_t from, size_t to) {
        for (size_t k = from; k < to;) {
            // Character references are decoded and held to the same rule; named entities such as
            // &amp; are checked as plain characters.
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
                    // At most 8 digits keeps value within char32_t: 8 hex digits reach 0xFFFFFFFF
                    // and 8 decimal ones reach 99,999,999.
                    if (d < 0 || digits >= 8) return false;
                    value = value * (hex ? 16 : 10) + char32_t(d);
                }
                // A reference needs a ';' inside the range and at least one digit: "&#x41;" gives
                // 65 and passes, while "&#0;" and "&#;" are refused.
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
        // Returns the position just past the terminator, or n when there is none, so an
        // unterminated construct takes the rest of the body, which is still character-checked.
        return at < 0 ? n : size_t(at) + std::strlen(what);
    };

    // The first thing must be markup: the SOAP engine takes a body that starts otherwise for
    // a compressed or DIME one, which was not what was checked here.
    {
        size_t k = xml.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        // Only leading whitespace may come before the first '<'; an empty or all-whitespace body
        // passes this check.
        while (k < n && (p[k] == ' ' || p[k] == '\t' || p[k] == '\r' || p[k] == '\n'))
            ++k;
        if (k < n && p[k] != '<') return QStringLiteral("Pedido recusado: o corpo não é um documento XML.");
    }
    // The clock is looked at every 64 KiB of progress.
    size_t nextClockAt = 64 * 1024;
    auto expired = [&](size_t at) {
        // Reading the clock only every 64 KiB keeps the scan cheap; deadlineMs is compared with
        // steady-clock ms since that clock's epoch.
        if (limits.deadlineMs <= 0 || at < nextClockAt) return false;
        nextClockAt = at + 64 * 1024;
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
            // Text between markup is checked in one run up to the next '<'.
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
            // An end tag that brings depth to 0 closes the root; its name is not matched against
            // the start tag.
            if (--depth == 0) rootClosed = true;
            end = find(i, ">");
        } else {
            // With closedRoot, any start tag after the root has closed is refused.
            if (rootClosed && limits.closedRoot)
                return QStringLiteral("Pedido recusado: o envelope tem mais de um elemento de topo.");
            // A start tag: every '=' outside quoted values is one attribute, namespace
            // declarations included.
            int attributes = 0;
            char quote = 0;
            size_t j = i + 1;
            for (; j < n; ++j) {
                const char c = char(p[j]);
                // Quotes are tracked so that '=' and '>' inside attribute values count for
                // nothing.
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    ++attributes;
                    size_t e = j;
                    // The name is found by walking back from '=' past spaces, then over non-space,
                    // non-quote bytes: in <a b = "1"> it is "b".
                    while (e > i + 1 && std::isspace(p[e - 1]))
                        --e;
                    size_t b = e;
                    while (b > i + 1 && !std::isspace(p[b - 1]) && p[b - 1] != '"' && p[b - 1] != '\'')
                        --b;
                    names.insert(xml.sliced(qsizetype(b), qsizetype(e - b)));
                    // names holds distinct names across the whole document, so a repeated name
                    // does not raise the count.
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
            // j < n means the '>' was found; a '/' just before it makes the tag self-closing,
            // which adds no depth and closes the root at top level.
            const bool selfClosing = j < n && p[j - 1] == '/';
            if (selfClosing && depth == 0) rootClosed = true;
            if (!selfClosing && ++depth > limits.maxDepth)
                return QString("Pedido recusado: o documento tem mais de %1 níveis de elementos.")
                    .arg(limits.maxDepth);
            // The end is just past '>', or n for an unterminated tag.
            end = std::min(j + 1, n);
        }
        // The whole construct (tag with its attribute values, comment, CDATA or declaration) gets
        // the character check.
        if (!allowed(i, end)) return refusedCharacter();
        i = end;
    }
    // With closedRoot, a body whose root never closed, or that had no element at all, is refused.
    if (limits.closedRoot && !rootClosed)
        return QStringLiteral("Pedido recusado: o envelope não termina na sua parte da mensagem MIME.");
    return {};
}

bool isAllowedText(std::string_view utf8)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    for (size_t i = 0; i < utf8.size();) {
        char32_t c;
        // This is the same per-character rule as the envelope scan, without reference decoding.
        if (!nextCodePoint(p, utf8.size(), i, c) || !isXmlChar(c)) return false;
    }
    return true;
}

} // namespace orvela::server
