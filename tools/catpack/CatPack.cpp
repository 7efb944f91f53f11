/*
 * Turns a folder of source files into packages and the index files that describe them. gather()
 * lists the files by relative name, and build() goes over them twice: first to settle which
 * package each asset belongs to, then to read, check and pack the bytes, noting which packages
 * refer to which. Output starts after the sources have been read and checked, so a bad source file
 * leaves the output folders as they were. Sorted maps and sets fix the order of packages and
 * dependencies, so that unchanged sources give the same order again.
 */
#include "tools/catpack/CatPack.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/assets/Manifest.h"
#include "engine/assets/PackageWriter.h"
#include "engine/json/Json.h"
#include "src/content/LoadManager.h"

namespace fs = std::filesystem;
using engine::assets::AssetKind;

namespace catpack {

namespace {

// One source file that becomes an asset. Files without an asset path never get one of these.
struct Source {
    fs::path file;
    std::string name;       // relative to the content folder
    std::string assetPath;  // "Assets/..."
    std::string package;    // lower-cased
    AssetKind kind;
};

// Uses the engine's own folding, so that package names differing only in case end up as one
// package.
std::string lower(const std::string& s) {
    return engine::assets::Package::foldCase(s);
}

// Every content file by its relative name; the overlay wins.
std::map<std::string, fs::path> gather(const Options& o) {
    std::map<std::string, fs::path> files;
    // The order matters: the overlay comes second, so its entry replaces the content folder's
    // entry of the same relative name.
    for (const fs::path& root : {o.content, o.overlay}) {
        // An empty path means no overlay was given.
        if (root.empty()) continue;
        std::error_code ec;
        if (!fs::is_directory(root, ec))
            throw PackError("content folder " + root.string() + " does not exist");
        for (auto it = fs::recursive_directory_iterator(root, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) throw PackError("cannot list " + root.string() + ": " + ec.message());
            if (!it->is_regular_file()) continue;
            // Forward slashes on every platform, because these names are matched against strings
            // in templates and become asset paths.
            const std::string rel = fs::relative(it->path(), root).generic_string();
            // Leaves out hidden files and whatever lies in hidden folders, at the top (".git/x")
            // or deeper ("ui/.cache/x"). A dot inside a name, as in "a.b/c", does not matter.
            if (rel.starts_with(".") || rel.find("/.") != std::string::npos) continue;
            files[rel] = it->path();
        }
    }
    return files;
}

std::vector<uint8_t> readFile(const fs::path& p) {
    try {
        return engine::assets::readWholeFile(p);
    } catch (const std::exception& e) {
        // Rethrown as PackError so that callers of build() see one type for an unreadable source.
        throw PackError(e.what());
    }
}

// Writes only when the bytes differ; true when it wrote.
bool writeIfChanged(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    // Comparing sizes first avoids reading a file that must differ. A missing file fails the first
    // test and goes straight to the write.
    if (fs::is_regular_file(p, ec) && fs::file_size(p, ec) == bytes.size()) {
        std::ifstream in(p, std::ios::binary);
        std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
        if (old == bytes) return false;
    }
    engine::assets::writeFileAtomically(p, bytes);
    return true;
}

// Strings in a template that name other content: "ui/common/white.svg", "Prefabs/UI/TopTip".
void references(const nlohmann::json& j, const std::map<std::string, fs::path>& files,
                std::set<std::string>& out) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        // The exact name is tried first, then the name with ".json" added, which is how
        // "Prefabs/UI/TopTip" finds its template. Other strings are taken as ordinary text.
        if (files.count(s))
            out.insert(s);
        else if (files.count(s + ".json"))
            out.insert(s + ".json");
    } else if (j.is_array() || j.is_object()) {
        // Iterating an object gives its values, so keys are never taken as references.
        for (const auto& v : j) references(v, files, out);
    }
}

std::vector<uint8_t> scramble(std::vector<uint8_t> bytes, std::span<const uint8_t> key) {
    return xorWithKey(std::move(bytes), key);
}

// The field is scrambled before it is appended, so a reader has to undo the key field by field and
// not over the file as a whole.
void put(std::vector<uint8_t>& out, std::vector<uint8_t> field, const ContentKeys& keys) {
    field = scramble(std::move(field), keys.magic);
    out.insert(out.end(), field.begin(), field.end());
}

// The lowest n bytes of v, least significant first: le(300, 2) gives 2C 01. Higher bytes are
// dropped, so v has to fit.
std::vector<uint8_t> le(uint64_t v, int n) {
    std::vector<uint8_t> b;
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return b;
}

}  // namespace

// Holds sizes but no offsets: a package's place in cat_data is the sum of the sizes before it, so
// entries must be in the order the data was appended. One package named "ui" takes 4 + 2 + 2 + 4 =
// 12 bytes.
std::vector<uint8_t> specialIndex(const std::vector<std::pair<std::string, uint32_t>>& entries,
                                  const ContentKeys& keys) {
    std::vector<uint8_t> out;
    put(out, le(entries.size(), 4), keys);
    for (const auto& [name, size] : entries) {
        put(out, le(name.size(), 2), keys);
        put(out, std::vector<uint8_t>(name.begin(), name.end()), keys);
        put(out, le(size, 4), keys);
    }
    return out;
}

Summary build(const Options& o) {
    if (o.version < 0) throw PackError("the version must not be negative");
    const auto files = gather(o);

    std::vector<Source> sources;
    // Has to be complete before references are resolved, since a template may name a file that
    // sorts after it.
    std::map<std::string, std::string> packageOfName;  // content name -> package
    for (const auto& [name, file] : files) {
        const std::string assetPath = LoadManager::assetPathOf(name);
        if (assetPath.empty()) continue;  // notes and scripts
        Source s{file, name, assetPath, lower(LoadManager::GetBundleName(assetPath)),
                 LoadManager::kindOf(assetPath)};
        // The package name is used as a path below the output folders, so it is checked before it
        // can reach the disk.
        if (!engine::assets::Manifest::isSafeName(s.package))
            throw PackError(name + ": gives the package name '" + s.package +
                            "', which is not a usable file name");
        packageOfName[name] = s.package;
        sources.push_back(std::move(s));
    }

    std::map<std::string, engine::assets::PackageWriter> writers;
    std::map<std::string, std::set<std::string>> deps;
    Summary result;
    for (const Source& s : sources) {
        std::vector<uint8_t> bytes = readFile(s.file);
        // Dependencies are looked for in templates and scenes; other kinds are packed without
        // being parsed.
        if (s.kind == AssetKind::Template || s.kind == AssetKind::Scene) {
            nlohmann::json doc;
            try {
                doc = engine::json::parsePlain(
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            } catch (const std::exception& e) {
                throw PackError(s.file.string() + ": " + e.what());
            }
            std::set<std::string> refs;
            references(doc, files, refs);
            // References within the same package are dropped, and the set keeps one entry however
            // many assets refer to the same package. Only direct references are recorded here.
            for (const std::string& r : refs)
                if (auto it = packageOfName.find(r);
                    it != packageOfName.end() && it->second != s.package)
                    deps[s.package].insert(it->second);
        }
        // Done after the parsing above, which needs the plain bytes.
        if (s.assetPath.starts_with("Assets/Table/"))
            bytes = scramble(std::move(bytes), o.keys.table);
        try {
            // The first asset of a package creates its writer.
            writers[s.package].add(s.assetPath, s.kind, std::move(bytes));
        } catch (const std::exception& e) {
            throw PackError(s.file.string() + ": " + e.what());
        }
        ++result.assets;
    }
    // A package file may not sit where another package needs a folder.
    for (const auto& [name, w] : writers)
        for (const auto& [other, w2] : writers)
            if (other.starts_with(name + "/"))
                throw PackError("package '" + name + "' would be both a file and the folder of '" +
                                other + "'");

    const fs::path builtin = o.out / "builtin";
    const fs::path cdn = o.out / "cdn";
    std::vector<engine::assets::ManifestEntry> entries;
    std::vector<std::pair<std::string, uint32_t>> specialEntries;
    std::vector<uint8_t> specialData;
    nlohmann::json gds = nlohmann::json::array();
    // Manifest entries, version list and special files are all filled in this one loop, and so
    // share the order by name.
    for (auto& [name, writer] : writers) {
        const std::vector<uint8_t> bytes = writer.bytes();
        engine::assets::ManifestEntry e;
        e.name = name;
        e.hash = engine::assets::md5Hex(bytes);
        e.size = bytes.size();
        // A package without references gets an empty set here, and so an empty list.
        e.dependencies.assign(deps[name].begin(), deps[name].end());
        result.hashes[name] = e.hash;
        entries.push_back(std::move(e));
        // Reads the hash from result because e has been moved from by now.
        gds.push_back({{"_name", name}, {"_md5", result.hashes[name]}});
        result.written += writeIfChanged(builtin / name, bytes);
        result.written += writeIfChanged(cdn / name, bytes);
        if (o.special) {
            specialEntries.emplace_back(name, static_cast<uint32_t>(bytes.size()));
            // Scrambled package by package and then joined without separators, so a slice cut out
            // by the index can be unscrambled alone.
            const auto scrambled = scramble(bytes, o.keys.magic);
            specialData.insert(specialData.end(), scrambled.begin(), scrambled.end());
        }
    }
    // Taken before the entries are moved into the manifest.
    result.packages = entries.size();

    // The manifest holds the hash and size of the other packages, so it can be made only after the
    // loop. It is itself packed as a package with a single asset.
    const engine::assets::Manifest manifest(std::move(entries), o.version);
    engine::assets::PackageWriter ab;
    ab.add(std::string(engine::assets::Manifest::kAssetName), AssetKind::Manifest,
           manifest.toJson());
    const std::vector<uint8_t> abBytes = ab.bytes();
    // Both copies have the same content under different keys, so they are not interchangeable
    // although they share a name.
    result.written += writeIfChanged(builtin / "ab", scramble(abBytes, o.keys.magic));
    result.written += writeIfChanged(cdn / "ab", scramble(abBytes, o.keys.magic_base));
    const std::string ver = nlohmann::json{{"gds", gds}}.dump();
    result.written +=
        writeIfChanged(builtin / "catVer", scramble({ver.begin(), ver.end()}, o.keys.magic));
    if (o.special) {
        result.written +=
            writeIfChanged(builtin / "cat_name", specialIndex(specialEntries, o.keys));
        result.written += writeIfChanged(builtin / "cat_data", specialData);
    }
    return result;
}

}  // namespace catpack
