/*
 * Turns a table path into a file read and hands back a request that is already finished when
 * LoadTable returns. The path is checked, the file read whole, and the request ends in either
 * complete or fail, so a caller may take the result without waiting. Loads that name no loader go
 * through tableTextLoader, which picks the installed one or falls back to the built-in folder.
 */
#include "src/tables/TableTextLoader.h"

#include <fstream>
#include <sstream>
#include <string_view>

#include "engine/device/Device.h"

void TableTextRequest::complete(std::string text) {
    result_ = std::move(text);
    // Stored after result_ is written; the release pairs with the acquire in isDone, so whoever
    // sees done also sees the text.
    done_.store(true, std::memory_order_release);
}

void TableTextRequest::fail(std::string error) {
    result_ = engine::Failure{error.empty() ? "unknown error" : std::move(error)};
    done_.store(true, std::memory_order_release);
}

BuiltinTableLoader::BuiltinTableLoader() = default;

BuiltinTableLoader::BuiltinTableLoader(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path BuiltinTableLoader::defaultFolder() {
    return engine::Device::contentFolder() / "tables";
}

namespace {

constexpr std::string_view kPrefix = "Table/";

// Only plain names below the tables folder: a path never climbs out of it.
bool isPlainName(std::string_view name) {
    if (name.empty() || name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        // Slashes and dots fail here too, so a name cannot point into a subfolder or bring its own
        // extension.
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<TableTextRequest> BuiltinTableLoader::LoadTable(const std::string& path) {
    auto request = std::make_shared<TableTextRequest>();
    std::string_view p = path;
    if (!p.starts_with(kPrefix) || !isPlainName(p.substr(kPrefix.size()))) {
        request->fail("not a table path: '" + path + "'");
        return request;
    }
    // "Table/cat" becomes cat.bytes in the folder.
    const auto file = folder() / (std::string(p.substr(kPrefix.size())) + ".bytes");
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        request->fail("cannot read " + file.string());
        return request;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::string text = std::move(buffer).str();
    if (in.bad()) {
        request->fail("read error in " + file.string());
        return request;
    }
    // Editors like to add a byte order mark; the JSON reader does not.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    request->complete(std::move(text));
    return request;
}

namespace {
ITableTextLoader* g_loader = nullptr;
}

ITableTextLoader& tableTextLoader() {
    static BuiltinTableLoader builtin;
    return g_loader ? *g_loader : builtin;
}

void setTableTextLoader(ITableTextLoader* loader) {
    // Only the pointer is kept, so the loader has to outlive the loads that use it.
    g_loader = loader;
}
