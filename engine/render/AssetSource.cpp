/*
 * Reads whole assets by name from a folder after a check of the name's text. Callers without a
 * source of their own use defaultAssetSource(), which returns the installed g_source or else reads
 * from the identity's content folder.
 */
#include "engine/render/AssetSource.h"

#include <cstdio>

#include "engine/identity/Identity.h"

namespace engine::render {

FolderAssetSource::FolderAssetSource(std::string root) : root_(std::move(root)) {
    // An empty root stays empty, so names are then relative to the working directory.
    if (!root_.empty() && root_.back() != '/') root_ += '/';
}

bool FolderAssetSource::isSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string_view::npos) return false;
    if (name.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        // Only a whole part counts: "a/../b" is refused, "a..b" passes.
        if (part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool FolderAssetSource::read(std::string_view name, std::vector<uint8_t>& out) const {
    if (!isSafeName(name)) return false;
    std::string path = root_;
    path.append(name);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    uint8_t buf[16384];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    // A read error returns false with the partial bytes left in `out`; a failed open leaves `out`
    // untouched.
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    return !bad;
}

namespace {

IAssetSource* g_source = nullptr;

// Follows the program's content folder, which it may name after the first cache was made.
class IdentityContentSource final : public IAssetSource {
public:
    bool read(std::string_view name, std::vector<uint8_t>& out) const override {
        return FolderAssetSource(identity().contentFolder).read(name, out);
    }
};

}  // namespace

IAssetSource& defaultAssetSource() {
    static IdentityContentSource content;
    return g_source ? *g_source : content;
}

void setDefaultAssetSource(IAssetSource* source) {
    // The pointer is not owned, so the source must outlive its time as the default.
    g_source = source;
}

}  // namespace engine::render
