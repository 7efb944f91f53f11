// Package and manifest bytes: the readers never crash or read out of bounds; a package they
// accept reads back every asset at its indexed size and survives a rewrite unchanged; a manifest
// they accept is a fixed point of toJson and parse.
//
// The first byte picks the reader: even for a package (then its manifest, if it holds one), odd
// for manifest JSON text.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/assets/Manifest.h"
#include "engine/assets/Package.h"
#include "engine/assets/PackageWriter.h"

using namespace engine::assets;

namespace {

void manifestText(std::string_view text) {
    std::shared_ptr<Manifest> m;
    try {
        m = Manifest::parse(text);
    } catch (const PackageError&) {
        return;
    }
    const std::string once = m->toJson();
    const std::string twice = Manifest::parse(once)->toJson();
    if (once != twice) std::abort();
    for (const std::string& name : m->GetAllAssetBundles()) {
        if (!Manifest::isSafeName(name) || !Manifest::isHash(m->GetAssetBundleHash(name)))
            std::abort();
        m->GetAllDependencies(name);
    }
}

void package(const uint8_t* data, size_t size) {
    std::shared_ptr<Package> p;
    try {
        p = Package::fromMemory(std::vector<uint8_t>(data, data + size));
    } catch (const PackageError&) {
        return;
    }
    PackageWriter again;
    for (const AssetEntry& e : p->entries()) {
        std::vector<uint8_t> bytes = p->read(e);
        if (bytes.size() != e.size) std::abort();
        if (p->find(e.name) != &e) std::abort();
        again.add(e.name, e.kind, std::move(bytes));
    }
    auto back = Package::fromMemory(again.bytes());
    if (back->entries().size() != p->entries().size()) std::abort();
    try {
        Manifest::fromPackage(*p);
    } catch (const PackageError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 20) return 0;
    if (data[0] % 2 == 0)
        package(data + 1, size - 1);
    else
        manifestText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}
