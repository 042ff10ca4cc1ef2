// What the service checks on a request's bytes before any XML parser sees them: the HTTP head
// (one unambiguous body length), the end of a chunked or MIME body, and the envelope's shape
// (depth, attributes per element, characters XML forbids). A parser that silently cuts text
// at NUL, or spends quadratic time on attributes, then never gets such input.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <string_view>

namespace orvela::server {

struct RequestHead
{
    QByteArray method;
    QByteArray path;
    qint64 contentLength = -1; // -1: no Content-Length
    bool chunked = false;
    QByteArray contentType;
    bool http10 = false;         // an HTTP/1.0 peer: its connection closes after the reply
    bool closeRequested = false; // "Connection: close"
    bool expectContinue = false; // "Expect: 100-continue"
    QByteArray forwardedFor;     // X-Forwarded-For, all of them joined by commas
    QByteArray forwardedProto;   // X-Forwarded-Proto
    QByteArray cookies;          // every Cookie header, joined by "; "
    QByteArray soapAction;       // SOAPAction, as sent (quotes included)
};

// The length of the head up to and including its blank line, or 0 while it is incomplete.
qsizetype headLength(QByteArrayView buffer);

// Reads the request line and headers. Empty when acceptable; otherwise why the request is
// refused with 400: a request line other than three tokens apart by single spaces (a method,
// a path of visible characters, HTTP/1.0 or HTTP/1.1), a control character anywhere but a tab
// in a header's value, two Content-Length headers, a negative or malformed one,
// Transfer-Encoding beside Content-Length, a content coding, or anything else that two HTTP
// readers could take differently.
QString parseHead(QByteArrayView head, RequestHead &out);

// The head the SOAP engine reads, rebuilt from what parseHead kept (never the bytes as
// received): the request line, Content-Type, SOAPAction and a Content-Length of
// `bodyLength`. Nothing else reaches the engine, so no request can switch on a content coding
// or any other of its readings.
QByteArray engineHead(const RequestHead &head, qint64 bodyLength);

// For a chunked body: its whole length once the last chunk and the trailers are in, 0 while
// incomplete, -1 when malformed or longer than `limit`.
qint64 chunkedBodyLength(QByteArrayView body, qint64 limit);

// The same, resumed where the last call on a growing body stopped: whole chunks are read once,
// so that a body of many tiny chunks costs the network thread linear time.
struct ChunkedScan
{
    qsizetype pos = 0;
    qint64 data = 0;
};
qint64 chunkedBodyLength(QByteArrayView body, qint64 limit, ChunkedScan &scan);

// The request rewritten with its chunked body decoded and a Content-Length instead of the
// Transfer-Encoding header, so that what follows reads one plain form only; empty when
// malformed. `headLength` is the length of the head in `request`.
QByteArray dechunked(QByteArrayView request, qsizetype headLength);

struct XmlLimits
{
    int maxDepth = 32;
    int maxAttributes = 16; // namespace declarations included
    // Distinct attribute names in the whole document: the SOAP engine walks every name it has
    // seen at each element, so their number bounds what each element costs.
    int maxAttributeNames = 64;
    // A steady-clock time (ms since its epoch) by which the check must be over; 0: none. A
    // check past it refuses the envelope, so that its time counts within the parsing bound.
    qint64 deadlineMs = 0;
    // The root element must close within the text (a MIME root part): the parser would
    // otherwise read on into the parts that follow, which nobody checked.
    bool closedRoot = false;
};

// The envelope of a request body: the body itself, or the root part of a multipart/related
// body. Empty text when found; otherwise why the body is refused (a MIME body that ends
// before its closing boundary, for instance). The root part is the one the SOAP parser takes:
// a `start` that names another part, a boundary that needs quoting, headers of the root part
// that could be read two ways, and any other multipart or DIME form are refused; so is MIME
// altogether when `mimeAllowed` is false.
QString envelopeOf(QByteArrayView body, const QByteArray &contentType, QByteArrayView &envelope,
                   bool mimeAllowed = true);

// Empty when the envelope keeps within the limits and holds only characters XML allows,
// written or as character references; otherwise the refusal text.
QString checkEnvelope(QByteArrayView xml, const XmlLimits &limits = {});

// Decoded parameter text: well-formed UTF-8 of characters XML allows (no NUL, no lone
// surrogate, no other control character than tab and line ends).
bool isAllowedText(std::string_view utf8);

// The reply as the worker's SOAP engine wrote it, framed for the connection: any 1xx preface
// dropped, one Content-Length that matches the body (unless chunked), the Connection header
// set to keep-alive or close, and the status line replaced when `status` is given
// ("400 Bad Request").
QByteArray frameReply(QByteArray rendered, bool keepAlive, int keepAliveSeconds,
                      const QByteArray &status = {});

// A network such as 10.0.0.0/8 or fd00::/8; IPv4 addresses are held as IPv4-mapped IPv6
// ones, so that one range type serves both.
struct AddressRange
{
    std::array<quint8, 16> base{};
    int bits = 0; // of the 128

    // "ADDR/BITS" (or a lone address, the whole of it); false when malformed.
    static bool parse(const QString &text, AddressRange &out);
    bool contains(const QString &address) const;
};

// What connections and budgets are counted by: an IPv4 address itself, but an IPv6 address by
// its /64, which one host may own whole.
QString addressGroup(const QString &address);

// The client's address from an X-Forwarded-For value: the rightmost entry, which the front
// server itself appended; empty when that entry is not an address.
QString forwardedClient(QByteArrayView header);

} // namespace orvela::server
