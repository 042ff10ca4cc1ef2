#include "Passwords.h"

#include <sodium.h>
#include <stdexcept>

namespace orvela::server {

namespace {
// Argon2id at t=2, m=19 MiB: the commonly recommended minimum, affordable with several
// log-ins in flight on a small machine.
constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = 19u * 1024u * 1024u;
} // namespace

bool initCrypto()
{
    return sodium_init() >= 0;
}

QString hashPassword(const QString &encoded)
{
    const QByteArray pwd = encoded.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, pwd.constData(), pwd.size(), kOpsLimit, kMemLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("sem memória para calcular a senha");
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &hash, const QString &encoded)
{
    const QByteArray h = hash.toLatin1();
    const QByteArray pwd = encoded.toUtf8();
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(h.constData(), pwd.constData(), pwd.size()) == 0;
}

QString temporaryPassword()
{
    // No look-alike characters (0/O, 1/l/I).
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < 12; ++i)
        out += QChar(alphabet[randombytes_uniform(sizeof(alphabet) - 1)]);
    return out;
}

} // namespace orvela::server
