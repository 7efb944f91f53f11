// Tests engine/assets/Package.h and PackageWriter.h: the file layout, lookups, and that no
// short, damaged or foreign input gets past the reader.
#include "engine/assets/Package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/PackageWriter.h"
#include "tests/engine/prefs/TempFolder.h"

using namespace engine::assets;

namespace {

// The tests take the bytes of one four-entry package and open them whole, cut short or patched,
// through both openFile and fromMemory. messageOf turns a refusal into text, so a test can check
// which guard answered and not merely that one did. Patches that should reach the bounds check
// must also rewrite the index checksum, or the checksum guard answers first. The patching code
// relies on fixed little-endian positions in the header and the first index entry, so a change of
// layout has to be followed here.
std::vector<uint8_t> samplePackage() {
    PackageWriter w;
    w.add("Assets/Table/cat.bytes", AssetKind::Text, std::string_view("{\"JsonUtility\": []}"));
    w.add("Assets/ArtRes/UI/Sprites/button.svg", AssetKind::Sprite, std::string_view("<svg/>"));
    w.add("Assets/Prefabs/UI/Login.prefab", AssetKind::Template, std::string_view("{}"));
    w.add("Assets/empty.txt", AssetKind::Text, std::vector<uint8_t>{});
    return w.bytes();
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// opened on the next line. Opening it also empties an older file, which lets tests reuse one name.
void writeBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Returns a word for success too, so a search for a refusal text fails visibly when damaged input
// is let through. Exceptions other than PackageError are not caught and fail the test.
std::string messageOf(const std::vector<uint8_t>& bytes) {
    try {
        Package::fromMemory(bytes);
    } catch (const PackageError& e) {
        return e.what();
    }
    return "accepted";
}

}  // namespace

TEST(PackageTest, FileAndMemoryGiveTheSameAssetsByNameAnyCase) {
    engine::testing::TempFolder dir;
    const auto bytes = samplePackage();
    writeBytes(dir / "pkg", bytes);
    // Both ways of opening run through the same checks, so they cannot drift apart unnoticed.
    for (auto package : {Package::openFile(dir / "pkg"), Package::fromMemory(bytes)}) {
        ASSERT_EQ(package->entries().size(), 4u);
        EXPECT_EQ(package->byteSize(), bytes.size());
        const AssetEntry* e = package->find("assets/artres/ui/sprites/BUTTON.svg");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->name, "Assets/ArtRes/UI/Sprites/button.svg");
        const auto svg = package->read(*e);
        EXPECT_EQ(std::string(svg.begin(), svg.end()), "<svg/>");
        EXPECT_EQ(package->find("Assets/Table/cat.bytes", AssetKind::Sprite), nullptr);
        EXPECT_NE(package->find("Assets/Table/cat.bytes", AssetKind::Text), nullptr);
        EXPECT_EQ(package->find("Assets/Table/dog.bytes"), nullptr);
        // Starts non-empty to show that reading an empty asset succeeds and replaces the old
        // contents, rather than leaving them or reporting a failure.
        std::vector<uint8_t> out{1, 2, 3};
        EXPECT_TRUE(package->read("Assets/empty.txt", out));
        EXPECT_TRUE(out.empty());
    }
}

TEST(PackageTest, WriterRefusesNamesThatWouldCollide) {
    PackageWriter w;
    w.add("Assets/a.txt", AssetKind::Text, std::string_view("x"));
    // Lookups ignore case, so two names that differ only in case would be ambiguous to the reader.
    EXPECT_THROW(w.add("ASSETS/A.TXT", AssetKind::Text, std::string_view("y")), PackageError);
    EXPECT_THROW(w.add("", AssetKind::Text, std::string_view("y")), PackageError);
    // Any is refused as the kind of a stored asset.
    EXPECT_THROW(w.add("b", AssetKind::Any, std::string_view("y")), PackageError);
    // Asking for the bytes does not use up the writer: a second call gives the same package, which
    // the loader tests need when they write a file and then hash it.
    EXPECT_EQ(w.bytes(), w.bytes());
}

// Every cut of a package is refused with a reason, from memory and from a file.
TEST(PackageTest, EveryTruncationIsAClearError) {
    engine::testing::TempFolder dir;
    const auto bytes = samplePackage();
    // Stops one byte short of the full size, since the whole package is valid.
    for (size_t n = 0; n < bytes.size(); ++n) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        const std::string message = messageOf(cut);
        // No bytes at all give no sign of a package, but from the first byte on, a matching start
        // is reported as a package cut short.
        if (n == 0)
            EXPECT_NE(message.find("not a package"), std::string::npos);
        else
            EXPECT_NE(message.find("truncated"), std::string::npos) << n << ": " << message;
        writeBytes(dir / "cut", cut);
        EXPECT_THROW(Package::openFile(dir / "cut"), PackageError) << n;
    }
}

TEST(PackageTest, ForeignAndDamagedBytesAreRefused) {
    auto bytes = samplePackage();
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* expect;
    };
    const std::vector<Case> cases = {
        {"text file",
         [](auto& b) {
             // Eleven bytes are also too few for a package, yet the answer must be that the input
             // is foreign, where a real package cut to eleven bytes is called truncated.
             b.assign({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
         },
         "not a package"},
        {"extra bytes", [](auto& b) { b.push_back(0); }, "after the end"},
        {"index byte", [](auto& b) { b[Package::kHeaderSize + 25] ^= 0x40; }, "checksum"},
        {"flags", [](auto& b) { b[36] = 1; }, "flags"},
        {"asset count",
         [](auto& b) {
             // Sets the low two bytes of the count to 0xffff, 65535, while the index still holds
             // four entries.
             b[8] = 0xff;
             b[9] = 0xff;
         },
         "index"},
        {"data offset", [](auto& b) { b[16] ^= 1; }, "header"},
    };
    for (const Case& c : cases) {
        // Damage goes into a fresh copy, so one case cannot trip the guard meant for another.
        auto copy = bytes;
        c.damage(copy);
        EXPECT_NE(messageOf(copy).find(c.expect), std::string::npos)
            << c.what << ": " << messageOf(copy);
    }
}

// A well-formed index whose offsets point past the data: the checksum is made to match, so only
// the bounds check stands between the reader and an out-of-bounds read.
TEST(PackageTest, OffsetsOutsideTheDataAreRefusedEvenWithAValidChecksum) {
    auto bytes = samplePackage();
    // Two bytes are enough for the size here, as an index of four short names is far below 65536
    // bytes.
    const size_t indexSize = bytes[12] | (bytes[13] << 8);
    // The offset follows four other bytes in the entry and is little-endian, so its byte 7 is the
    // highest: 0x10 there makes the offset at least 2 to the power 60.
    bytes[Package::kHeaderSize + 4 + 7] = 0x10;  // first entry's offset, top byte
    const uint32_t sum =
        indexChecksum(std::span<const uint8_t>(bytes.data() + Package::kHeaderSize, indexSize));
    for (int i = 0; i < 4; ++i) bytes[32 + i] = static_cast<uint8_t>(sum >> (8 * i));
    EXPECT_NE(messageOf(bytes).find("outside"), std::string::npos) << messageOf(bytes);
}

// The first entry's size set to reach `past` bytes beyond the end of the data (0: exactly to
// it), with the checksum made to match.
static std::vector<uint8_t> withFirstSizeReaching(int64_t past) {
    auto bytes = samplePackage();
    auto u64 = [&](size_t at) {
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | bytes[at + static_cast<size_t>(i)];
        return v;
    };
    const size_t indexSize = bytes[12] | (bytes[13] << 8);
    // The header holds the start of the data at 16 and its end at 24, so the difference is the
    // data's length.
    const uint64_t dataSize = u64(24) - u64(16);
    const size_t entry = Package::kHeaderSize;
    // The size is counted from the entry's own offset. With 100 bytes of data and an offset of 40,
    // past 0 gives 60, which ends exactly at the data's end, and past 1 gives 61.
    const uint64_t size = dataSize - u64(entry + 4) + static_cast<uint64_t>(past);
    for (int i = 0; i < 8; ++i)
        bytes[entry + 12 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
    // The size field lies inside the index, so the sum has to be taken after the patch.
    const uint32_t sum =
        indexChecksum(std::span<const uint8_t>(bytes.data() + Package::kHeaderSize, indexSize));
    for (int i = 0; i < 4; ++i)
        bytes[32 + static_cast<size_t>(i)] = static_cast<uint8_t>(sum >> (8 * i));
    return bytes;
}

TEST(PackageTest, ASizeRunningPastTheDataIsRefusedAndOneEndingAtItOpens) {
    engine::testing::TempFolder dir;
    // One byte too many catches an off-by-one in the bounds check; 4096 goes well beyond the end.
    for (int64_t past : {1, 2, 4096}) {
        const auto bytes = withFirstSizeReaching(past);
        EXPECT_NE(messageOf(bytes).find("outside"), std::string::npos)
            << past << ": " << messageOf(bytes);
        writeBytes(dir / "pkg", bytes);
        EXPECT_THROW(Package::openFile(dir / "pkg"), PackageError) << past;
    }
    // Ending exactly at the end is legal, so the bounds check must not refuse equality.
    const auto exact = withFirstSizeReaching(0);
    EXPECT_EQ(messageOf(exact), "accepted");
    writeBytes(dir / "pkg", exact);
    auto p = Package::openFile(dir / "pkg");
    const AssetEntry& first = p->entries().front();
    EXPECT_EQ(p->read(first).size(), first.size);
    EXPECT_EQ(Package::fromMemory(exact)->read(first), p->read(first));
}

TEST(PackageTest, AFileCutAfterOpeningFailsItsReadsNotTheProcess) {
    engine::testing::TempFolder dir;
    writeBytes(dir / "pkg", samplePackage());
    auto package = Package::openFile(dir / "pkg");
    // Cuts the file inside its index. The find below still works, so the index must have been kept
    // from opening; reading the data is what fails.
    std::filesystem::resize_file(dir / "pkg", Package::kHeaderSize + 10);
    const AssetEntry* e = package->find("Assets/Prefabs/UI/Login.prefab");
    ASSERT_NE(e, nullptr);
    EXPECT_THROW(package->read(*e), PackageError);
    std::vector<uint8_t> out;
    // The same failure comes out in two ways: reading by entry throws, reading by name returns
    // false.
    EXPECT_FALSE(package->read("Assets/Prefabs/UI/Login.prefab", out));
}

TEST(PackageTest, MissingFileIsAReadErrorNotAForeignFile) {
    engine::testing::TempFolder dir;
    EXPECT_THROW(Package::openFile(dir / "none"), PackageReadError);
    // Some platforms let a folder be opened and fail only when it is read; that too has to come
    // out as a read error.
    EXPECT_THROW(Package::openFile(dir.path()), PackageReadError);
}
