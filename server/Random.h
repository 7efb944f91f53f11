// Randomness from the operating system (account names, scramble keys, seeds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace catsrv {

// Fills `n` bytes from getrandom(2); aborts the process when the OS cannot give any,
// because a guessable account name or key must never be handed out.
void OsRandom(void* out, size_t n);
uint64_t OsRandom64();
// 128 random bits as 32 lower-case hex digits: a fresh account name.
std::string NewAccountName();
// SHA-256 of the text, as 64 hex digits: how account names are kept in storage.
std::string HashHex(std::string_view text);
// Compares without an early exit, so the time taken does not tell where texts differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace catsrv
