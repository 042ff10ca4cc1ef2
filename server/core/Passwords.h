// Passwords: the digit form in which every password leaves the client, salted slow hashes of
// that form, and temporary passwords.
#pragma once

#include <QString>

namespace orvela::server {

// The client turns each UTF-16 code unit c into the decimal digits of c * multiplier + addend.
// Both sides must use the same pair.
inline constexpr int kPasswordMultiplier = 3;
inline constexpr int kPasswordAddend = 17;

QString encodePassword(const QString &plain);

// Argon2id string with its own salt and parameters; throws std::runtime_error when out of memory.
QString hashPassword(const QString &encoded);
bool verifyPassword(const QString &hash, const QString &encoded);

// Random password for a new or recovered account, easy to copy from a mail.
QString temporaryPassword();

// libsodium must be initialised once before any of the above.
bool initCrypto();

} // namespace orvela::server
