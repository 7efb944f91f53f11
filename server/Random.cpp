/*
 * Fills buffers from the kernel and builds account names from them, and hashes or compares texts;
 * OsRandom is the single source of random bytes here, and it either fills the whole buffer or ends
 * the process.
 */
#include "server/Random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "engine/core/Hex.h"

namespace catsrv {

void OsRandom(void* out, size_t n) {
    auto* p = static_cast<uint8_t*>(out);
    while (n > 0) {
        // getrandom may hand over fewer bytes than asked, so the loop goes on from the first
        // unfilled byte until n is 0.
        ssize_t got = getrandom(p, n, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "catserver: the OS gives no random bytes; stopping\n");
            std::abort();
        }
        p += got;
        n -= static_cast<size_t>(got);
    }
}

uint64_t OsRandom64() {
    uint64_t v;
    OsRandom(&v, sizeof v);
    return v;
}

std::string NewAccountName() {
    uint8_t b[16];
    OsRandom(b, sizeof b);
    return engine::encodeHex(b, sizeof b);
}

std::string HashHex(std::string_view text) {
    uint8_t d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const uint8_t*>(text.data()), text.size(), d);
    return engine::encodeHex(d, sizeof d);
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace catsrv
