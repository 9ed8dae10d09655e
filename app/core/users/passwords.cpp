/*
 * Turns passwords into storable text and checks typed ones against it, and computes the check
 * value and single digits of a user's rights. HashPassword and VerifyPassword share Derive, so
 * both must feed it the same UTF-8 bytes, salt and iteration count to reach the same key.
 */
#include "app/core/users/passwords.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QStringList>

#include "app/core/utils/basic.h"

namespace morvane::users {

namespace {
// Written as the first field of each stored value and required by VerifyPassword, so changing it
// makes existing passwords fail.
const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// Stored values come from the table file; bound the work one of them can ask for.
constexpr int kMaxIterations = 10'000'000;

// Returns an empty array when OpenSSL reports failure; both callers test the result by its size.
QByteArray Derive(const QString& password, const QByteArray& salt, int iterations) {
    const QByteArray pw = password.toUtf8();
    QByteArray key(kKeyBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(pw.constData(), static_cast<int>(pw.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), kKeyBytes,
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        return {};
    return key;
}
}  // namespace

QString NoPassword() { return QString(); }
bool IsNoPassword(const QString& stored) { return stored.isEmpty(); }

// The iteration count is stored with the key, so raising the default leaves older values
// verifiable with their own count.
QString HashPassword(const QString& password, int iterations) {
    if (password.isEmpty()) return NoPassword();
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        throw std::runtime_error("no random bytes for a password salt");
    const QByteArray key = Derive(password, salt, iterations);
    if (key.isEmpty()) throw std::runtime_error("password key derivation failed");
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool VerifyPassword(const QString& password, const QString& stored) {
    // A user without a password is matched only by an empty entry, not by whatever is typed.
    if (IsNoPassword(stored)) return password.isEmpty();
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations) return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The key length is checked here because the comparison below reads exactly 32 bytes from both
    // buffers.
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.size() != kKeyBytes) return false;
    const QByteArray typed = Derive(password, salt.decoded, iterations);
    return typed.size() == kKeyBytes &&
           CRYPTO_memcmp(typed.constData(), key.decoded.constData(), kKeyBytes) == 0;
}

// Null gives "" while 0 gives "0", so the two produce different check values.
QString RightsText(bool isNull, int64_t opr) { return isNull ? QString() : QString::number(opr); }

QString RightsCheck(const QString& salt, const QString& rightsText) {
    return utils::MD5Hex(salt + rightsText);
}

// Digits count from the left: 1234 becomes "0001234", so n = 4 gives 1 and n = 7 gives 4. A minus
// sign in the chosen place counts as 0.
int RightsDigit(int64_t opr, int n) {
    if (n < 1 || n > 7) return 0;
    const QString digits = QStringLiteral("%1").arg(opr, 7, 10, QLatin1Char('0'));
    const QChar c = digits.at(n - 1);
    return c.isDigit() ? c.digitValue() : 0;
}

}  // namespace morvane::users
