// The service object itself: the caller's address, set-up of the data folder and the
// helpers every operation uses.
#include "OrvelaService.h"
#include "PrivateFiles.h"
#include "ServiceInternals.h"

#include <QDateTime>
#include <arpa/inet.h>
#include <cstring>

namespace orvela::server {

using namespace detail;

// Reads dotted IPv4 with an optional prefix length. It returns false for more than one slash,
// anything but four octets, an octet above 255 or a prefix outside 0..32. Without a prefix, the
// network is the single address.
bool Network::parse(const QString &cidr, Network &out)
{
    const QStringList parts = cidr.trimmed().split(u'/');
    if (parts.size() > 2) return false;
    const QStringList octets = parts[0].split(u'.');
    if (octets.size() != 4) return false;
    quint32 addr = 0;
    for (const QString &o : octets) {
        bool ok = false;
        const uint v = o.toUInt(&ok);
        if (!ok || v > 255) return false;
        addr = (addr << 8) | v;
    }
    int bits = 32;
    if (parts.size() == 2) {
        bool ok = false;
        bits = parts[1].toInt(&ok);
        if (!ok || bits < 0 || bits > 32) return false;
    }
    // A prefix of 0 is handled apart, because shifting a 32-bit value by 32 is undefined; its mask
    // 0 contains every address. A prefix of 8 gives mask 0xFF000000, and address 0x0A010203 is
    // stored as 0x0A000000.
    out.mask = bits == 0 ? 0 : quint32(0xFFFFFFFFu << (32 - bits));
    out.address = addr & out.mask;
    return true;
}

Peer Peer::fromIpv6(const quint8 *bytes)
{
    static const quint8 mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    Peer p;
    // Only the mapped prefix (ten zero bytes, then two 0xFF) is folded into IPv4, with bytes 12 to
    // 15 read most significant first. Every other IPv6 address stays IPv6.
    if (std::memcmp(bytes, mappedPrefix, sizeof mappedPrefix) == 0) {
        p.ipv4 =
            (quint32(bytes[12]) << 24) | (quint32(bytes[13]) << 16) | (quint32(bytes[14]) << 8) | bytes[15];
        return p;
    }
    p.isIpv6 = true;
    std::memcpy(p.ipv6.data(), bytes, 16);
    return p;
}

Peer Peer::fromText(const QString &address)
{
    const QByteArray text = address.trimmed().toLatin1();
    in_addr v4{};
    // inet_pton gives network byte order, and ntohl turns it into the host order Peer keeps. IPv6
    // text goes through fromIpv6, so a mapped address written as text also ends up as IPv4.
    if (inet_pton(AF_INET, text.constData(), &v4) == 1) return Peer{ntohl(v4.s_addr)};
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) == 1) return fromIpv6(v6.s6_addr);
    return {};
}

bool Peer::isLoopback() const
{
    static const std::array<quint8, 16> v6Loopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // For IPv4 the whole 127 network counts. For IPv6 only ::1 does, because mapped loopback has
    // already become IPv4.
    return isIpv6 ? ipv6 == v6Loopback : (ipv4 >> 24) == 127;
}

QString Peer::text() const
{
    char buf[INET6_ADDRSTRLEN] = {};
    if (isIpv6) {
        inet_ntop(AF_INET6, ipv6.data(), buf, sizeof buf);
    } else {
        const in_addr v4{htonl(ipv4)};
        inet_ntop(AF_INET, &v4, buf, sizeof buf);
    }
    return QString::fromLatin1(buf);
}

OrvelaService::OrvelaService(const ServiceSettings &settings)
    : m_settings(settings), m_files(settings.dataDir + "/files"), m_outbox(settings.dataDir + "/outbox")
{
    m_db.open(settings.dataDir + "/orvela.db");
    // Each UPDATE changes a column only while it is still empty, so a value already set is never
    // overwritten and every worker can run this again. The three updates share one write
    // transaction.
    if (!settings.defaultVersion.isEmpty()) {
        // A fresh configuration lets the current program log in and submit.
        Transaction t(m_db, Transaction::Write);
        m_db.prepare("UPDATE Configuracoes SET Ultima_Versao = ?1 WHERE Id = 1 AND Ultima_Versao = ''")
            .bind(settings.defaultVersion)
            .run();
        m_db.prepare("UPDATE Configuracoes SET Versao_Para_Submissao = ?1 WHERE Id = 1 AND "
                     "Versao_Para_Submissao = ''")
            .bind(settings.defaultVersion)
            .run();
        m_db.prepare("UPDATE Configuracoes SET Tipo_Ficheiros = ?1 WHERE Id = 1 AND Tipo_Ficheiros = ''")
            .bind("Documentos|*.pdf;*.jpg;*.jpeg;*.png")
            .run();
        t.commit();
    }
}

void OrvelaService::initialiseDataFolder(const QString &dataDir)
{
    if (!makePrivatePath(dataDir, dataDir + "/files") || !makePrivatePath(dataDir, dataDir + "/outbox"))
        throw std::runtime_error(QString("Não foi possível criar %1").arg(dataDir).toStdString());
    // Whatever an older version or a copy left behind: owner only.
    tightenModes(dataDir);
    Database db;
    db.open(dataDir + "/orvela.db");
}

// The detail goes only to m_outcome, for the request log; the client gets the fixed text.
QString OrvelaService::noSpace(const WriteResult &result)
{
    m_outcome = "sem espaço: " + result.detail;
    return noSpaceText();
}

QString OrvelaService::now() const
{
    // Local time, in a fixed-width form whose text order is also its time order.
    return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
}

QString OrvelaService::refuse(const QString &text)
{
    m_outcome = "recusado";
    return text;
}

} // namespace orvela::server
