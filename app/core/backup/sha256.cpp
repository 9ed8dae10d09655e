/*
 * Keeps one OpenSSL digest context that the constructor starts and add feeds; digest finishes a
 * copy, because finishing ends a context.
 */
#include "app/core/backup/sha256.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace morvane::backup {

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) {
        // The destructor does not run when the constructor throws, so the context is freed here.
        EVP_MD_CTX_free(ctx_);
        throw std::runtime_error("SHA-256 is not available");
    }
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::add(const void* data, size_t size) {
    if (size > 0) EVP_DigestUpdate(ctx_, data, size);
}

Digest Sha256::digest() const {
    Digest out{};
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    unsigned int len = 0;
    if (copy && EVP_MD_CTX_copy_ex(copy, ctx_) == 1) EVP_DigestFinal_ex(copy, out.data(), &len);
    EVP_MD_CTX_free(copy);
    return out;
}

}  // namespace morvane::backup
