// The service's reading of a request from the connection: the head, the end of a chunked body
// (in one go and as the bytes arrive), its decoding, the client address from a front server;
// and the framing of a rendered reply. The input is a whole request, or, after a record
// separator, a rendered reply.

#include "FuzzInput.h"
#include "RequestGuard.h"

using namespace orvela::server;

namespace {

constexpr qint64 kLimit = 1 << 20;

void request(QByteArrayView input)
{
    const qsizetype n = headLength(input);
    if (n == 0) return;
    fuzz::require(n >= 4 && n <= input.size(), "head length within the request");
    RequestHead head;
    if (!parseHead(input.first(n), head).isEmpty()) return;
    if (!head.forwardedFor.isEmpty()) addressGroup(forwardedClient(head.forwardedFor));
    if (!head.chunked) return;

    const QByteArrayView body = input.sliced(n);
    const qint64 whole = chunkedBodyLength(body, kLimit);
    fuzz::require(whole >= -1 && whole <= body.size(), "chunked length within the body");

    // The network thread scans a growing body; every answer on the way must be the one a scan
    // from the start would give.
    ChunkedScan scan;
    for (qsizetype have = 0;; have = std::min(body.size(), have + 1 + have / 3)) {
        const qint64 resumed = chunkedBodyLength(body.first(have), kLimit, scan);
        fuzz::require(resumed == chunkedBodyLength(body.first(have), kLimit), "resumed scan agrees");
        if (resumed != 0 || have == body.size()) break;
    }
    if (whole <= 0) return;

    const QByteArray plain = dechunked(input.first(n + whole), n);
    fuzz::require(!plain.isEmpty(), "a complete chunked body decodes");
    const qsizetype plainHead = headLength(plain);
    RequestHead again;
    fuzz::require(plainHead > 0 && parseHead(QByteArrayView(plain).first(plainHead), again).isEmpty(),
                  "decoded request head is accepted");
    fuzz::require(!again.chunked && again.contentLength == plain.size() - plainHead,
                  "decoded request has one matching length");
    fuzz::require(again.method == head.method && again.path == head.path, "decoded request line kept");
}

void reply(QByteArrayView rendered, bool keepAlive)
{
    const QByteArray framed = frameReply(rendered.toByteArray(), keepAlive, 5,
                                         keepAlive ? QByteArray() : QByteArray("400 Bad Request"));
    const qsizetype n = headLength(framed);
    fuzz::require(framed.startsWith("HTTP/1.") && n > 0, "framed reply has a head");
    const QByteArray head = framed.first(n);
    // One Connection header; keep-alive only when asked for (a reply the engine garbled
    // closes the connection).
    fuzz::require(head.count("\r\nConnection: ") == 1, "one Connection header");
    if (!keepAlive) fuzz::require(head.contains("\r\nConnection: close\r\n"), "the connection closes");
    bool chunked = false;
    for (const QByteArray &line : head.split('\n'))
        if (line.toLower().startsWith("transfer-encoding:")) chunked = true;
    if (!chunked)
        fuzz::require(head.contains("\r\nContent-Length: " + QByteArray::number(framed.size() - n) + "\r\n"),
                      "the length is the body's");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArrayView> p = fuzz::parts(fuzz::bytes(data, size), 2);
    request(p[0]);
    if (p.size() > 1) reply(p[1], size % 2 == 0);
    return 0;
}
