/*
 * Keeps one process-wide identity and a counter that rises with each replacement.
 */
#include "engine/identity/Identity.h"

#include <atomic>
#include <cstdlib>
#include <utility>

namespace engine {
namespace {

Identity& current() {
    static Identity id;
    return id;
}

std::atomic<uint32_t> generation{0};

}  // namespace

void setIdentity(Identity identity) {
    current() = std::move(identity);
    // Raised last: the release pairs with the acquire load in identityGeneration(), so whoever
    // reads the new count sees the identity stored before it.
    generation.fetch_add(1, std::memory_order_release);
}

const Identity& identity() {
    return current();
}

uint32_t identityGeneration() {
    return generation.load(std::memory_order_acquire);
}

std::optional<std::string> envSetting(std::string_view setting) {
    std::string name = current().envPrefix;
    name += setting;
    const char* value = std::getenv(name.c_str());
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

}  // namespace engine
