#pragma once
// Stored passwords and the rights check value of a user row.
//
// A password is kept as "pbkdf2-sha256$<iterations>$<salt>$<key>" (salt and key in base64):
// a random salt of its own for every password, PBKDF2-HMAC-SHA256 over the password's UTF-8
// bytes exactly as typed (accented letters are not folded, so "čšž" and "ľťď" differ). No
// password is kept as an empty value, which the user list marks with "?".
#include <QString>
#include <cstdint>

namespace morvane::users {

constexpr int kPasswordIterations = 600000;

// The stored value of "no password".
QString NoPassword();
bool IsNoPassword(const QString& stored);
// Stored value for `password`; an empty password gives NoPassword().
QString HashPassword(const QString& password, int iterations = kPasswordIterations);
// Whether `password` is the one `stored` was made from. Compares in constant time; a malformed
// stored value matches nothing.
bool VerifyPassword(const QString& password, const QString& stored);

// Check value of a user's rights: MD5Hex(salt + rights as decimal text), the salt being the
// user table's description. An empty rights value contributes an empty text. It tells a rights
// value changed outside the program; it is not a secret.
QString RightsCheck(const QString& salt, const QString& rightsText);
QString RightsText(bool isNull, int64_t opr);
// Digit n (1-7) of the rights written with leading zeros to seven digits; 0 outside 1-7.
int RightsDigit(int64_t opr, int n);

}  // namespace morvane::users
