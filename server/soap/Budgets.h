// What the network thread counts against its bounds: open connections (in all and per
// address), the memory reserved for request bodies, and the replies waiting to be taken.
// The network thread's own: no lock.
#pragma once

#include "Connection.h"

#include <QString>
#include <map>

namespace orvela::server {

struct ServerOptions;

class Budgets
{
public:
    explicit Budgets(const ServerOptions &options);

    // Connections.
    bool tableFull() const;
    bool addressFull(const QString &socketGroup) const;
    void opened(const Connection &c);
    void closed(const Connection &c);

    // Request bodies: the declared length is reserved before a byte of it is held. False when
    // it does not fit, in all or for the request's address.
    bool reserve(Request &r, qint64 n);
    void release(Request &r);

    // Replies: false when a large one must be refused (too many from the address, or too
    // much in all); a small one always counts.
    bool takeReply(Request &r, qint64 size);
    void endReply(Request &r);

    // Slots for large replies, a few per address: a request whose reply is likely large (a
    // document) takes one before a worker renders it; it passes to the reply when that is
    // large and is freed otherwise. False when the address has none free.
    bool takeSlot(Request &r);
    bool slotFree(const QString &group) const;

    struct Figures
    {
        int open = 0;
        qint64 reserved = 0;
        qint64 replyBytes = 0;
    };
    Figures figures() const { return {m_open, m_reserved, m_replyBytes}; }

private:
    const ServerOptions &m_options;
    const int m_maxLargePerAddress;
    int m_open = 0;
    std::map<QString, int> m_byGroup;
    qint64 m_reserved = 0;
    std::map<QString, qint64> m_reservedBy;
    qint64 m_replyBytes = 0;
    std::map<QString, int> m_largeBy; // slots taken: large replies and the requests expected to give one
    void freeSlot(Request &r);
};

} // namespace orvela::server
