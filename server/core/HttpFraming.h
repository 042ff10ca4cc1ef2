// HTTP framing of requests and replies: the head (one unambiguous body length), chunked
// bodies, and the reply's head as it leaves.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace orvela::server {

struct RequestHead
{
    QByteArray method;
    QByteArray path;
    // The path without its query.
    QByteArrayView route() const
    {
        const qsizetype q = path.indexOf('?');
        return q < 0 ? QByteArrayView(path) : QByteArrayView(path).first(q);
    }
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

// One chunk-size line of a chunked body at `pos`: the size (hexadecimal digits, at most
// eight, an extension after ';' ignored) and in `next` where the chunk's data begins.
// Incomplete while the line has not ended (and is short enough to still be one).
enum class ChunkLine
{
    Read,
    Incomplete,
    Malformed
};
ChunkLine readChunkSize(QByteArrayView body, qsizetype pos, qint64 &size, qsizetype &next);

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

// The reply as the worker's SOAP engine wrote it, framed for the connection: any 1xx preface
// dropped, one Content-Length that matches the body (unless chunked), the Connection header
// set to keep-alive or close, and the status line replaced when `status` is given
// ("400 Bad Request"). The first `room` bytes of `rendered` are free space before the reply:
// the new head is written there when it fits, so that a large body is never moved.
QByteArray frameReply(QByteArray rendered, bool keepAlive, int keepAliveSeconds,
                      const QByteArray &status = {}, qsizetype room = 0);

} // namespace orvela::server
