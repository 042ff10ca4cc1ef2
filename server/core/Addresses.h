// Client addresses: networks, the groups the budgets count by, and the client a front server
// names.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <array>

namespace orvela::server {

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
