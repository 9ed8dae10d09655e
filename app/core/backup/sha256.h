#pragma once
// SHA-256 over a stream of bytes (OpenSSL), for the members and the whole of a backup archive.
#include <array>
#include <cstddef>
#include <cstdint>

struct evp_md_ctx_st;

namespace morvane::backup {

using Digest = std::array<uint8_t, 32>;

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const void* data, size_t size);
    // The digest of everything added so far; the hash may go on afterwards.
    Digest digest() const;

private:
    evp_md_ctx_st* ctx_;
};

}  // namespace morvane::backup
