/*
 * Opens packages and copies single assets out of them. openFile and fromMemory both hand the
 * header and index to parseIndex, which checks them and fills entries_ and byName_ before the
 * caller gets the package. find then turns a name into an entry, and read fetches its bytes from
 * the open descriptor or the memory buffer, whichever the package has. read makes no range check
 * of its own but relies on those of parseIndex.
 */
#include "engine/assets/Package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace engine::assets {

// There is no default case, so a compiler can warn when a new kind lacks a name; a value outside
// the enum falls through to "unknown".
const char* kindName(AssetKind kind) {
    switch (kind) {
        case AssetKind::Any:
            return "any";
        case AssetKind::Text:
            return "text";
        case AssetKind::Template:
            return "template";
        case AssetKind::Sprite:
            return "sprite";
        case AssetKind::Material:
            return "material";
        case AssetKind::Audio:
            return "audio";
        case AssetKind::Scene:
            return "scene";
        case AssetKind::Manifest:
            return "manifest";
    }
    return "unknown";
}

// The product wraps at 32 bits, as unsigned arithmetic does. PackageWriter::bytes calls this same
// function, so changing it would make packages already written fail the checksum test in
// parseIndex.
uint32_t indexChecksum(std::span<const uint8_t> bytes) {
    uint32_t h = 2166136261u;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 16777619u;
    }
    return h;
}

// Only A to Z change. Bytes of multi-byte UTF-8 characters stay as they are, so accented letters
// still differ by case.
std::string Package::foldCase(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

namespace {

uint16_t u16At(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t u32At(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t u64At(const uint8_t* p) {
    return static_cast<uint64_t>(u32At(p)) | (static_cast<uint64_t>(u32At(p + 4)) << 32);
}

// Any is refused because it is only a lookup wildcard. The range test needs kinds numbered without
// gaps, and a kind added after Manifest must move the upper bound.
bool knownKind(uint8_t k) {
    return k >= static_cast<uint8_t>(AssetKind::Text) &&
           k <= static_cast<uint8_t>(AssetKind::Manifest);
}

// Reads exactly `n` bytes at `offset`; false on a short read.
bool readAt(int fd, uint64_t offset, uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        // pread may deliver less than asked, so the loop continues from `done`. It takes its own
        // offset and leaves the shared file position alone, so reads of one package do not disturb
        // each other.
        const ssize_t got = ::pread(fd, out + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

// Also runs when openFile throws halfway, since the shared_ptr already owns the object. The
// descriptor is negative for memory packages and after a failed open.
Package::~Package() {
    if (fd_ >= 0) ::close(fd_);
}

// Checks go from the outside in: magic, header, sizes, checksum, then entries. `actualSize` counts
// the whole package, while `head` may stop where the index ends. A throw can leave entries_ half
// filled, but both callers then drop the object.
void Package::parseIndex(std::span<const uint8_t> head, uint64_t actualSize) {
    const std::string& where = origin_;
    if (head.size() < kMagic.size() ||
        std::memcmp(head.data(), kMagic.data(), kMagic.size()) != 0) {
        // A prefix of the magic is a cut-off package, anything else a foreign file.
        const size_t n = std::min(head.size(), kMagic.size());
        // Without n > 0 an empty file would match as a zero-length prefix and be called truncated.
        if (n > 0 && std::memcmp(head.data(), kMagic.data(), n) == 0)
            throw PackageError(fmt::format("{}: truncated package ({} bytes)", where, actualSize));
        throw PackageError(fmt::format("{}: not a package", where));
    }
    if (head.size() < kHeaderSize)
        throw PackageError(fmt::format("{}: truncated package header ({} of {} bytes)", where,
                                       head.size(), kHeaderSize));
    const uint8_t* h = head.data();
    const uint32_t count = u32At(h + 8);
    const uint32_t indexSize = u32At(h + 12);
    const uint64_t dataOffset = u64At(h + 16);
    const uint64_t fileSize = u64At(h + 24);
    const uint32_t checksum = u32At(h + 32);
    if (u32At(h + 36) != 0) throw PackageError(fmt::format("{}: unknown package flags", where));
    // An index of 42 bytes must put the data at 82. The sum is made in 64 bits, so a huge index
    // size cannot wrap round to a small offset.
    if (dataOffset != kHeaderSize + static_cast<uint64_t>(indexSize))
        throw PackageError(fmt::format("{}: damaged package header", where));
    if (actualSize < fileSize)
        throw PackageError(
            fmt::format("{}: truncated package ({} of {} bytes)", where, actualSize, fileSize));
    if (actualSize > fileSize)
        throw PackageError(
            fmt::format("{}: {} bytes after the end of the package", where, actualSize - fileSize));
    // Guards two later steps: taking the index out of `head`, and the subtraction that gives
    // dataSize.
    if (dataOffset > fileSize || head.size() < dataOffset)
        throw PackageError(fmt::format("{}: damaged package header", where));
    // Each entry takes at least 21 bytes, which bounds the count before anything is reserved.
    if (count > indexSize / 21) throw PackageError(fmt::format("{}: damaged package index", where));
    const std::span<const uint8_t> index = head.subspan(kHeaderSize, indexSize);
    if (indexChecksum(index) != checksum)
        throw PackageError(fmt::format("{}: damaged package index (checksum)", where));

    const uint64_t dataSize = fileSize - dataOffset;
    entries_.reserve(count);
    size_t pos = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // pos never passes index.size(), so the subtraction cannot wrap. The 20 bytes are the
        // fixed fields in front of the name.
        if (index.size() - pos < 20)
            throw PackageError(fmt::format("{}: index entry {} cut short", where, i));
        const uint8_t* e = index.data() + pos;
        const uint8_t kind = e[0];
        const uint16_t nameLength = u16At(e + 2);
        const uint64_t offset = u64At(e + 4);
        const uint64_t size = u64At(e + 12);
        pos += 20;
        if (!knownKind(kind) || e[1] != 0)
            throw PackageError(
                fmt::format("{}: index entry {} has unknown kind {}", where, i, kind));
        if (nameLength == 0 || nameLength > kMaxNameLength || index.size() - pos < nameLength)
            throw PackageError(fmt::format("{}: index entry {} has a bad name", where, i));
        // Compared by subtraction because offset + size could overflow. With 100 data bytes,
        // offset 90 and size 11 fail as 11 > 10; offset 100 with size 0 passes.
        if (offset > dataSize || size > dataSize - offset)
            throw PackageError(
                fmt::format("{}: index entry {} points outside the package", where, i));
        AssetEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(index.data() + pos), nameLength);
        pos += nameLength;
        if (entry.name.find('\0') != std::string::npos)
            throw PackageError(fmt::format("{}: index entry {} has a bad name", where, i));
        entry.kind = static_cast<AssetKind>(kind);
        entry.offset = offset;
        entry.size = size;
        // entries_.size() is the position this entry takes at the push_back below. Keys are
        // folded, so "Icon" and "icon" count as the same asset.
        if (!byName_.emplace(foldCase(entry.name), entries_.size()).second)
            throw PackageError(fmt::format("{}: asset '{}' twice", where, entry.name));
        entries_.push_back(std::move(entry));
    }
    // Together with the loop this makes the count and the index size agree exactly.
    if (pos != index.size())
        throw PackageError(fmt::format("{}: damaged package index (trailing bytes)", where));
    dataOffset_ = dataOffset;
    fileSize_ = fileSize;
}

std::shared_ptr<Package> Package::openFile(const std::filesystem::path& path) {
    // The constructor is private, so std::make_shared cannot be used here.
    std::shared_ptr<Package> p(new Package());
    p->origin_ = path.string();
    p->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (p->fd_ < 0)
        throw PackageReadError(
            fmt::format("{}: cannot open: {}", p->origin_, std::strerror(errno)));
    struct stat st {};
    // Opening a directory for reading can succeed, so the type is checked separately.
    if (::fstat(p->fd_, &st) != 0 || !S_ISREG(st.st_mode))
        throw PackageReadError(fmt::format("{}: not a regular file", p->origin_));
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // A file shorter than the header is read as far as it goes, and parseIndex then reports what
    // is wrong with it.
    std::vector<uint8_t> head(std::min<uint64_t>(size, kHeaderSize));
    if (!readAt(p->fd_, 0, head.data(), head.size()))
        throw PackageReadError(fmt::format("{}: read error", p->origin_));
    if (head.size() == kHeaderSize) {
        // Read the index too, but never more than the file holds.
        const uint64_t indexSize = u32At(head.data() + 12);
        // The index size is still unchecked at this point. If it claims 4 GB in a 1000-byte file,
        // only 1000 bytes are allocated and read.
        const uint64_t want = std::min<uint64_t>(size, kHeaderSize + indexSize);
        head.resize(want);
        if (!readAt(p->fd_, kHeaderSize, head.data() + kHeaderSize, want - kHeaderSize))
            throw PackageReadError(fmt::format("{}: read error", p->origin_));
    }
    p->parseIndex(head, size);
    return p;
}

std::shared_ptr<Package> Package::fromMemory(std::vector<uint8_t> bytes) {
    std::shared_ptr<Package> p(new Package());
    p->origin_ = "(memory)";
    // Parsing comes before the move, while `bytes` still holds the data. Entries copy their names,
    // so nothing points into the old vector.
    p->parseIndex(bytes, bytes.size());
    p->bytes_ = std::move(bytes);
    return p;
}

// The pointer leads into entries_ and is good only while the package lives.
const AssetEntry* Package::find(std::string_view name, AssetKind kind) const {
    auto it = byName_.find(foldCase(name));
    if (it == byName_.end()) return nullptr;
    const AssetEntry& e = entries_[it->second];
    return kind == AssetKind::Any || e.kind == kind ? &e : nullptr;
}

// `entry` must come from this same package, since its offset and size are used as they stand. With
// data at 70, an asset at offset 5 starts at byte 75.
std::vector<uint8_t> Package::read(const AssetEntry& entry) const {
    std::vector<uint8_t> out(entry.size);
    if (out.empty()) return out;
    if (fd_ < 0) {
        std::memcpy(out.data(), bytes_.data() + dataOffset_ + entry.offset, entry.size);
    } else if (!readAt(fd_, dataOffset_ + entry.offset, out.data(), out.size())) {
        throw PackageError(fmt::format("{}: short read of '{}'", origin_, entry.name));
    }
    return out;
}

bool Package::read(std::string_view name, std::vector<uint8_t>& out) const {
    const AssetEntry* e = find(name);
    if (!e) return false;
    try {
        // A failed read throws before the assignment, so `out` keeps its old contents.
        out = read(*e);
    } catch (const PackageError&) {
        return false;
    }
    return true;
}

}  // namespace engine::assets
