/*
 * Parses IPv4 and IPv6 text into one 16-byte form, with IPv4 held as IPv4-mapped IPv6, so range
 * checks, grouping and the forwarded-client lookup all compare the same bytes. toBytes is the
 * single parser behind every public function, and isMapped tells the IPv4 case apart afterwards.
 */
#include "Addresses.h"

#include <arpa/inet.h>
#include <cstring>

namespace orvela::server {

namespace {

bool toBytes(const QString &address, std::array<quint8, 16> &out)
{
    const QByteArray text = address.trimmed().toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1) {
        // Ten zero bytes and two 0xFF bytes form the mapped prefix. The four IPv4 bytes follow at
        // offset 12, in network order.
        out = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        std::memcpy(out.data() + 12, &v4, 4);
        return true;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) != 1) return false;
    std::memcpy(out.data(), v6.s6_addr, 16);
    return true;
}

bool isMapped(const std::array<quint8, 16> &a)
{
    static const quint8 prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(a.data(), prefix, 12) == 0;
}

} // namespace

bool AddressRange::parse(const QString &text, AddressRange &out)
{
    const qsizetype slash = text.indexOf(u'/');
    if (!toBytes(slash < 0 ? text : text.left(slash), out.base)) return false;
    const bool v4 = isMapped(out.base) && !text.left(slash).contains(u':');
    const int width = v4 ? 32 : 128;
    int bits = width;
    if (slash >= 0) {
        bool ok = false;
        bits = text.mid(slash + 1).toInt(&ok);
        if (!ok || bits < 0 || bits > width) return false;
    }
    out.bits = v4 ? 96 + bits : bits;
    return true;
}

bool AddressRange::contains(const QString &address) const
{
    std::array<quint8, 16> a{};
    if (!toBytes(address, a)) return false;
    for (int bit = 0; bit < bits; ++bit) {
        const quint8 mask = quint8(0x80 >> (bit % 8));
        if ((a[size_t(bit / 8)] & mask) != (base[size_t(bit / 8)] & mask)) return false;
    }
    return true;
}

QString addressGroup(const QString &address)
{
    std::array<quint8, 16> a{};
    if (!toBytes(address, a) || isMapped(a)) return address;
    // Keeps the first 8 bytes, the /64 prefix, and zeroes the rest.
    std::fill(a.begin() + 8, a.end(), 0);
    char buf[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, a.data(), buf, sizeof buf);
    return QString::fromLatin1(buf) + "/64";
}

QString forwardedClient(QByteArrayView header)
{
    // With no comma, lastIndexOf gives -1, so the slice starts at 0 and the whole header is taken.
    const qsizetype comma = header.lastIndexOf(',');
    const QString last = QString::fromLatin1(header.sliced(comma + 1).trimmed());
    std::array<quint8, 16> a{};
    if (!toBytes(last, a)) return {};
    char buf[INET6_ADDRSTRLEN] = {};
    if (isMapped(a))
        inet_ntop(AF_INET, a.data() + 12, buf, sizeof buf);
    else
        inet_ntop(AF_INET6, a.data(), buf, sizeof buf);
    return QString::fromLatin1(buf);
}

} // namespace orvela::server
