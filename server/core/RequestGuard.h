// What the service checks on a request's bytes before any XML parser sees them: the HTTP head
// (one unambiguous body length), the end of a chunked or MIME body, and the envelope's shape
// (depth, attributes per element, characters XML forbids). A parser that silently cuts text
// at NUL, or spends quadratic time on attributes, then never gets such input.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <string_view>

namespace orvela::server {

struct RequestHead
{
    QByteArray method;
    QByteArray path;
    qint64 contentLength = -1; // -1: no Content-Length
    bool chunked = false;
    QByteArray contentType;
};

// The length of the head up to and including its blank line, or 0 while it is incomplete.
qsizetype headLength(QByteArrayView buffer);

// Reads the request line and headers. Empty when acceptable; otherwise why the request is
// refused with 400: two Content-Length headers, a negative or malformed one, Transfer-Encoding
// beside Content-Length, or anything else that two HTTP readers could take differently.
QString parseHead(QByteArrayView head, RequestHead &out);

// For a chunked body: its whole length once the last chunk and the trailers are in, 0 while
// incomplete, -1 when malformed or longer than `limit`.
qint64 chunkedBodyLength(QByteArrayView body, qint64 limit);

// The request rewritten with its chunked body decoded and a Content-Length instead of the
// Transfer-Encoding header, so that what follows reads one plain form only; empty when
// malformed. `headLength` is the length of the head in `request`.
QByteArray dechunked(QByteArrayView request, qsizetype headLength);

struct XmlLimits
{
    int maxDepth = 32;
    int maxAttributes = 16; // namespace declarations included
};

// The envelope of a request body: the body itself, or the root part of a multipart/related
// body. Empty text when found; otherwise why the body is refused (a MIME body that ends
// before its closing boundary, for instance).
QString envelopeOf(QByteArrayView body, const QByteArray &contentType, QByteArrayView &envelope);

// Empty when the envelope keeps within the limits and holds only characters XML allows,
// written or as character references; otherwise the refusal text.
QString checkEnvelope(QByteArrayView xml, const XmlLimits &limits = {});

// Decoded parameter text: well-formed UTF-8 of characters XML allows (no NUL, no lone
// surrogate, no other control character than tab and line ends).
bool isAllowedText(std::string_view utf8);

} // namespace orvela::server
