/*
 * Builds a package in memory and moves whole files to and from disk. add collects assets under the
 * rules parseIndex enforces on reading, and bytes lays them out as header, index and data in the
 * order added. The result can go to Package::fromMemory or to writeFileAtomically.
 */
#include "engine/assets/PackageWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <unordered_set>

#include <fmt/format.h>

namespace engine::assets {

namespace {

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Overwrites bytes already in `out`; the vector must reach at least four bytes past `at`.
void set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void set64(std::vector<uint8_t>& out, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void PackageWriter::add(std::string name, AssetKind kind, std::vector<uint8_t> bytes) {
    // The length limit also makes the cast to 16 bits in bytes() lossless.
    if (name.empty() || name.size() > Package::kMaxNameLength ||
        name.find('\0') != std::string::npos)
        throw PackageError(fmt::format("bad asset name '{}'", name));
    if (kind == AssetKind::Any) throw PackageError("an asset needs a kind");
    const std::string folded = Package::foldCase(name);
    // Compares folded names against every asset so far, because the reader refuses names that
    // differ only in ASCII case.
    for (const Item& it : assets_)
        if (Package::foldCase(it.name) == folded)
            throw PackageError(fmt::format("asset '{}' added twice", name));
    assets_.push_back({std::move(name), kind, std::move(bytes)});
}

void PackageWriter::add(std::string name, AssetKind kind, std::string_view text) {
    add(std::move(name), kind, std::vector<uint8_t>(text.begin(), text.end()));
}

// One asset "a" of 5 bytes gives an index of 20 + 1 = 21 bytes, so the data starts at 61 and the
// file size is 66.
std::vector<uint8_t> PackageWriter::bytes() const {
    std::vector<uint8_t> index;
    uint64_t offset = 0;
    for (const Item& it : assets_) {
        index.push_back(static_cast<uint8_t>(it.kind));
        index.push_back(0);
        put16(index, static_cast<uint16_t>(it.name.size()));
        // Offsets count from the start of the data, not of the file, so they are known before the
        // index size is.
        put64(index, offset);
        put64(index, it.bytes.size());
        index.insert(index.end(), it.name.begin(), it.name.end());
        offset += it.bytes.size();
    }
    std::vector<uint8_t> out(Package::kMagic.begin(), Package::kMagic.end());
    put32(out, static_cast<uint32_t>(assets_.size()));
    put32(out, static_cast<uint32_t>(index.size()));
    put64(out, 0);  // data offset, below
    put64(out, 0);  // file size, below
    put32(out, indexChecksum(index));
    put32(out, 0);
    // Positions 16 and 24 follow from the fields before them: 8 bytes of magic, two of 4 bytes,
    // then one of 8. Moving a header field means changing these and the reads in parseIndex.
    set64(out, 16, Package::kHeaderSize + index.size());
    set64(out, 24, Package::kHeaderSize + index.size() + offset);
    set32(out, 32, indexChecksum(index));
    out.insert(out.end(), index.begin(), index.end());
    for (const Item& it : assets_) out.insert(out.end(), it.bytes.begin(), it.bytes.end());
    return out;
}

// The bytes go to a neighbouring ".tmp" file, which then takes the target's name, so a failed
// write leaves the old file as it was.
void writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    // An error here is not reported at once; if the directory is missing, opening the temporary
    // file fails and throws.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    const std::filesystem::path tmp = path.string() + ".tmp";
    {
        // The inner block closes the stream before the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            throw PackageError(
                fmt::format("{}: cannot write: {}", tmp.string(), std::strerror(errno)));
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(tmp, ec);
            throw PackageError(fmt::format("{}: write failed", tmp.string()));
        }
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        throw PackageError(fmt::format("{}: cannot replace: {}", path.string(), ec.message()));
    }
}

std::vector<uint8_t> readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw PackageError(fmt::format("{}: cannot open: {}", path.string(), std::strerror(errno)));
    // The extra parentheses keep this from being parsed as a function declaration. An empty file
    // gives an empty vector.
    std::vector<uint8_t> out((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    if (in.bad()) throw PackageError(fmt::format("{}: read error", path.string()));
    return out;
}

}  // namespace engine::assets
