// Buffers of finished requests, kept by the network thread for the next large bodies: a body
// read into memory that was mapped and touched before costs no page faults (each page of a
// fresh buffer faults once as the kernel copies the body in). Few and bounded; the network
// thread's own, no lock.
#pragma once

#include <QByteArray>
#include <vector>

namespace orvela::server {

class SpareBuffers
{
public:
    // A buffer with room for `total` bytes that starts with `begun` (what was read so far).
    QByteArray roomFor(qsizetype total, QByteArray begun);
    // A request's bytes after its worker is done with them.
    void keep(QByteArray spent);

private:
    std::vector<QByteArray> m_spare;
};

} // namespace orvela::server
