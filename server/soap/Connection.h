// One peer's connection, from its acceptance to its close, and the deadline of each of its
// states.
#pragma once

#include "OrvelaService.h"
#include "RequestGuard.h"

#include <QByteArray>
#include <QString>
#include <array>

namespace orvela::server {

struct ServerOptions;

enum class ConnState
{
    Idle,        // kept after a reply, nothing of the next request yet
    ReadingHead, // accepted, or the next head has begun
    ReadingBody, // the head is read and the body's length reserved
    Held,        // whole, waiting for a slot of its address for large replies (see HeldRequests)
    Queued,      // whole: a worker has it or will
    Writing,     // the reply is going out
    Draining,    // a large reply is all in the kernel, not all taken by the peer
};
constexpr int kConnStates = int(ConnState::Draining) + 1;

const char *stateName(ConnState s);

// What a state's deadline measures, and what its expiry does: the connection is closed,
// after a short answer when `status` is given; `why` is counted among the refusals unless null.
struct Deadline
{
    enum Kind
    {
        None,
        Since, // `amount` ms after the state began
        Rate,  // the peer moves fewer than `amount` bytes a second over a window
    };
    Kind kind = None;
    qint64 amount = 0;
    const char *status = nullptr;
    const char *why = nullptr;
};
using DeadlineTable = std::array<Deadline, kConnStates>;
DeadlineTable deadlineTable(const ServerOptions &options);

// The request being read and its reply, replaced whole for each request.
struct Request
{
    // Its client: the socket's peer, or whom a trusted front server names.
    Peer peer;
    QString address;
    QString group; // what the memory budgets count
    bool secure = false;
    qsizetype headLength = 0;
    RequestHead head;
    qint64 total = -1; // head and body; -1 while unknown (chunked)
    qint64 reserved = 0;
    ChunkedScan chunks;
    // The reply.
    QByteArray out;
    qsizetype outPos = 0;
    bool closeAfter = false;
    bool large = false;
    bool slot = false;    // holds one of its address's slots for large replies (see Budgets)
    qint64 replySize = 0; // what it counts in the bound on pending replies
    int queued = 0;       // what the kernel held at the last look, while draining
};

struct Connection
{
    quint64 id = 0;
    int fd = -1;
    Peer socketPeer;
    QString socketAddress;
    QString socketGroup; // what the connection bounds count
    bool viaProxy = false;
    ConnState state = ConnState::ReadingHead;
    qint64 sinceMs = 0; // when the state began (for a head: its first byte on a kept connection)
    // The rate of the body or the reply, over the current window.
    qint64 windowStartMs = 0;
    qint64 windowBytes = 0;
    QByteArray in; // what was read and not yet handed over: the next request may be in it
    Request req;
    int served = 0;

    void enter(ConnState s, qint64 now)
    {
        state = s;
        sinceMs = now;
        windowStartMs = now;
        windowBytes = 0;
    }
    // A fresh request for the socket's own peer, until a head names another.
    void beginRequest()
    {
        req = Request{};
        req.peer = socketPeer;
        req.address = socketAddress;
        req.group = socketGroup;
    }
};

} // namespace orvela::server
