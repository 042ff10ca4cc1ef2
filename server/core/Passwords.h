// Passwords: the digit form in which every password leaves the client, salted slow hashes of
// that form, and temporary passwords.
#pragma once

#include "Senhas.h"

#include <QString>

namespace orvela::server {

// The form in which the client sends a password; the one definition, shared with the client.
inline QString encodePassword(const QString &plain)
{
    return codificaSenha(plain);
}

// Argon2id string with its own salt and parameters; throws std::runtime_error when out of memory.
QString hashPassword(const QString &encoded);
bool verifyPassword(const QString &hash, const QString &encoded);

// Random password for a new or recovered account, easy to copy from a mail.
QString temporaryPassword();

// libsodium must be initialised once before any of the above.
bool initCrypto();

} // namespace orvela::server
