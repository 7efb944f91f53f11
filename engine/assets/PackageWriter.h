// Builds package bytes in the layout Package reads (see Package.h). Used by the content tool and
// by tests that need real package files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Package.h"

namespace engine::assets {

class PackageWriter {
public:
    // Throws PackageError for an empty, overlong or repeated name (case folded).
    void add(std::string name, AssetKind kind, std::vector<uint8_t> bytes);
    void add(std::string name, AssetKind kind, std::string_view text);

    // The whole package; the same assets in the same order give the same bytes.
    std::vector<uint8_t> bytes() const;
    size_t count() const { return assets_.size(); }

private:
    struct Item {
        std::string name;
        AssetKind kind;
        std::vector<uint8_t> bytes;
    };
    std::vector<Item> assets_;
};

// Writes through a temporary file and a rename, so a reader never sees half a file.
// Throws PackageError on failure.
void writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
// The whole file; throws PackageError when it cannot be read.
std::vector<uint8_t> readWholeFile(const std::filesystem::path& path);

}  // namespace engine::assets
