// The content build: source content folder (plus an optional overlay) in, the built-in content
// folder and the content server's folder out.
//
//   <out>/builtin/<package>   every package, plain
//   <out>/builtin/ab          the manifest package, scrambled with the non-base key
//   <out>/builtin/catVer      the version file {"gds":[{"_name","_md5"}]}, non-base key
//   <out>/builtin/cat_name, cat_data   the special package build's files, on request
//   <out>/cdn/<package>       every package, plain (what the content server serves)
//   <out>/cdn/ab              the manifest package, scrambled with the base key
//
// Each asset's package comes from its path by LoadManager::GetBundleName, the asset path from
// the source name by LoadManager::assetPathOf. Design tables are stored scrambled with the
// table key. Files whose bytes did not change are left alone, so a rebuild touches nothing.
#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/content/ContentKeys.h"

namespace catpack {

struct Options {
    std::filesystem::path content;
    std::filesystem::path overlay;  // optional: files here replace or add to `content`
    std::filesystem::path out;
    ContentKeys keys;
    int version = 1;
    bool special = false;  // also write cat_name / cat_data
};

// What a build made.
struct Summary {
    size_t packages = 0;
    size_t assets = 0;
    size_t written = 0;                         // files whose bytes changed
    std::map<std::string, std::string> hashes;  // package -> md5
};

// What build throws: a text that names the file at fault.
struct PackError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Summary build(const Options& options);

// The special build's index: per package a uint16 name length, the name, an int32 size, each
// field scrambled on its own; the count (int32) first.
std::vector<uint8_t> specialIndex(const std::vector<std::pair<std::string, uint32_t>>& entries,
                                  const ContentKeys& keys);

}  // namespace catpack
