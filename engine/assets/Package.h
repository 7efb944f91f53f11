// One content package: a file of named assets with an index in front, so that one asset is read
// without touching the others. A package comes from a file (the index is read at open; asset
// bytes are read on demand through the open file) or from bytes in memory.
//
// Layout, little-endian:
//   header (40 bytes)  "CATPACK1", u32 asset count, u32 index size, u64 data offset,
//                      u64 file size, u32 FNV-1a of the index, u32 zero
//   index              per asset: u8 kind, u8 zero, u16 name length, u64 offset from the data
//                      start, u64 size, the name (UTF-8)
//   data               the assets' bytes
// Every field is checked before it is used: a short, damaged or foreign file raises
// PackageError with the reason, never reads out of bounds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::assets {

enum class AssetKind : uint8_t {
    Any = 0,  // only in lookups: any kind matches
    Text = 1,
    Template = 2,
    Sprite = 3,
    Material = 4,
    Audio = 5,
    Scene = 6,
    Manifest = 7,
};

const char* kindName(AssetKind kind);

// Raised by the readers of package and manifest bytes.
class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file could not be read at all (missing, unreadable), as opposed to bytes that are not a
// package.
class PackageReadError : public PackageError {
public:
    using PackageError::PackageError;
};

struct AssetEntry {
    std::string name;
    AssetKind kind = AssetKind::Text;
    uint64_t offset = 0;  // from the start of the data
    uint64_t size = 0;
};

class Package {
public:
    static constexpr std::string_view kMagic = "CATPACK1";
    static constexpr size_t kHeaderSize = 40;
    static constexpr size_t kMaxNameLength = 1024;

    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    // Throw PackageError when the file cannot be read or is not a whole package.
    static std::shared_ptr<Package> openFile(const std::filesystem::path& path);
    static std::shared_ptr<Package> fromMemory(std::vector<uint8_t> bytes);

    // Names compare without regard to ASCII case. Null when absent or of another kind.
    const AssetEntry* find(std::string_view name, AssetKind kind = AssetKind::Any) const;
    // Reads one asset; throws PackageError when the file changed under us (short read).
    std::vector<uint8_t> read(const AssetEntry& entry) const;
    // The same by name; false when absent or unreadable.
    bool read(std::string_view name, std::vector<uint8_t>& out) const;

    const std::vector<AssetEntry>& entries() const { return entries_; }
    uint64_t byteSize() const { return fileSize_; }
    // The file it was opened from, or "(memory)".
    const std::string& origin() const { return origin_; }

    static std::string foldCase(std::string_view name);

private:
    Package() = default;
    // Parses header and index from `head`, which holds at least the first `dataOffset` bytes.
    void parseIndex(std::span<const uint8_t> head, uint64_t actualSize);

    std::string origin_;
    int fd_ = -1;                 // file-backed packages
    std::vector<uint8_t> bytes_;  // memory packages
    uint64_t dataOffset_ = 0;
    uint64_t fileSize_ = 0;
    std::vector<AssetEntry> entries_;
    std::unordered_map<std::string, size_t> byName_;  // folded name -> entry
};

// Checksum of the index (FNV-1a, 32 bit): catches a damaged index before any offset is trusted.
uint32_t indexChecksum(std::span<const uint8_t> bytes);

}  // namespace engine::assets
