// Sections: state and folders, new application, version tables, special package build.

#include "src/content/ABVersionHelper.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "engine/assets/AssetLoader.h"
#include "engine/assets/PackageWriter.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "src/content/ABManager.h"
#include "src/content/ContentKeys.h"
#include "src/core/Global.h"

namespace fs = std::filesystem;
using engine::assets::Manifest;
using engine::assets::Package;

// ---- state and folders --------------------------------------------------------------------------

bool ABVersionHelper::init = false;
// Filled by initNow and only read afterwards. CheckUpdate compares against it first, so a hash
// found here beats whatever the download table says.
std::map<std::string, ABVersionData> ABVersionHelper::s_streamingVer;
// The entries of s_abv.gds keyed by name for quick lookup. Save and RemoveFromDownload must change
// both together, because lookups use this map while SaveDownload writes only s_abv.
std::map<std::string, ABVersionData> ABVersionHelper::s_downloadVer;
ABVersion ABVersionHelper::s_abv;
// Set before the work starts, so a check that fails is not tried again until Reset.
bool ABVersionHelper::checkNew = false;
std::map<std::string, finfo> ABVersionHelper::findex_dic;

namespace {

// Empty means not set; the folder functions then fall back.
fs::path g_streaming, g_download;
ABManager* g_listening = nullptr;  // the manager whose load failures we hear
// Set on the first attempt even if the index could not be read, so a damaged index is not parsed
// again before each load.
bool g_indexRead = false;
bool g_special = false;
std::ifstream g_df;  // "cat_data"
std::vector<uint8_t> g_fdata;

// Read errors pass to the caller. initNow calls this inside a separate try for each table, so one
// unreadable table does not stop the other from loading.
std::vector<uint8_t> readScrambled(const fs::path& path) {
    std::vector<uint8_t> bytes = engine::assets::readWholeFile(path);
    ABVersionHelper::decodeByte(bytes, false);
    return bytes;
}

// Uses the error_code forms, so a missing path gives false instead of an exception. If the size is
// asked for and cannot be read, the answer is false too.
bool isFile(const fs::path& p, uintmax_t* size = nullptr) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return false;
    if (size) *size = fs::file_size(p, ec);
    return !ec;
}

}  // namespace

void ABVersionHelper::setFolders(fs::path builtin, fs::path download) {
    // The manager gets copies first; the moves below leave both parameters empty.
    ABManager::setFolders(builtin, download);
    g_streaming = std::move(builtin);
    g_download = std::move(download);
}

// Worked out on every call, in this order: the folder set here, the manager's, the device's. A
// folder set later therefore applies from the next call.
fs::path ABVersionHelper::streamingFolder() {
    if (!g_streaming.empty()) return g_streaming;
    if (!ABManager::StreamingPath.empty()) return ABManager::StreamingPath;
    return engine::Device::contentFolder();
}

fs::path ABVersionHelper::downloadFolder() {
    if (!g_download.empty()) return g_download;
    if (!ABManager::DownloadPath.empty()) return ABManager::DownloadPath;
    return engine::Device::dataFolder();
}

void ABVersionHelper::Reset() {
    init = false;
    checkNew = false;
    s_streamingVer.clear();
    s_downloadVer.clear();
    s_abv = {};
    findex_dic.clear();
    g_indexRead = false;
    if (g_df.is_open()) g_df.close();
    g_df.clear();
    g_fdata.clear();
    // clear() alone would keep the 5,242,880-byte buffer allocated.
    g_fdata.shrink_to_fit();
    g_listening = nullptr;
    g_streaming.clear();
    g_download.clear();
}

void ABVersionHelper::encodeByte(std::span<uint8_t> data, bool isBase) {
    const ContentKeys& keys = ContentKeys::Active();
    xorWithKey(data, isBase ? keys.magic_base : keys.magic);
}

// ---- new application ----------------------------------------------------------------------------

engine::Routine ABVersionHelper::CheckNewPackage() {
    std::shared_ptr<const Manifest> manifest = checkNewPackageNow();
    if (manifest) co_yield manifest;
}

// Compares the MD5 of the built-in manifest with the one stored by an earlier run. Every failure
// returns before anything is deleted or stored, so the downloads stay and the next run checks
// again.
std::shared_ptr<const Manifest> ABVersionHelper::checkNewPackageNow() {
    if (checkNew) return nullptr;
    checkNew = true;
    const std::string stored = engine::Prefs::getString(md5Key);
    std::vector<uint8_t> bytes;
    try {
        bytes = engine::assets::readWholeFile(streamingFolder() / ABManager::manifest);
    } catch (const std::exception& e) {
        engine::Log::error(std::string("CheckNewPackage load ab error : ") + e.what());
        return nullptr;
    }
    std::string digest;
    try {
        // Taken over the bytes as they are on disk, before decodeByte changes them in place.
        // Hashing after that step would never match the digests already stored.
        digest = engine::assets::md5Hex(bytes);
    } catch (const std::exception& e) {
        engine::Log::error(std::string("CheckNewPackage get md5 failed : ") + e.what());
        return nullptr;
    }
    if (digest == stored) return nullptr;

    decodeByte(bytes, false);
    std::shared_ptr<const Manifest> manifest;
    try {
        auto package = Package::fromMemory(std::move(bytes));
        manifest = Manifest::fromPackage(*package);
    } catch (const std::exception& e) {
        engine::Log::error("CheckNewPackage get assetBundle failed");
        engine::Log::warning(std::string("built-in manifest: ") + e.what());
        return nullptr;
    }
    engine::assets::AssetLoader::instance().cache().clear();
    const fs::path data = downloadFolder();
    std::error_code ec;
    for (const std::string& name : manifest->GetAllAssetBundles()) {
        // Each name is joined to the data folder and deleted, so one that could point elsewhere is
        // skipped.
        if (!Manifest::isSafeName(name)) continue;
        // A file that does not exist is no error here: remove returns false and leaves ec clear,
        // so packages that were never downloaded log nothing.
        if (fs::remove(data / name, ec); ec)
            engine::Log::warning("delete file failed : " + name + " : " + ec.message());
    }
    if (fs::remove(data / ABManager::manifest, ec); ec)
        engine::Log::warning("delete mani file failed : " + ec.message());
    // substr(1) drops the leading slash of "/catVer". Joined with the slash, the name would count
    // as an absolute path and replace the data folder.
    if (fs::remove(data / std::string(verFile).substr(1), ec); ec)
        engine::Log::warning("delete version file failed : " + ec.message());
    // Tables already read this run describe files that are gone now.
    s_downloadVer.clear();
    s_abv = {};
    // Stored only after the deletions. If the run ends midway, the old digest is still there and
    // the next start repeats the clean-up.
    engine::Prefs::setString(md5Key, digest);
    engine::Prefs::save();
    return manifest;
}

// ---- version tables -----------------------------------------------------------------------------

engine::Routine ABVersionHelper::Init() {
    initNow();
    co_return;
}

void ABVersionHelper::initNow() {
    // Stands before the init test, so a manager created after the first call is still hooked up by
    // a later one. g_listening keeps the same manager from getting the handler twice.
    if (ABManager::Active && g_listening != ABManager::Active) {
        g_listening = ABManager::Active;
        ABManager::Active->onLoadFailed.push_back(&ABVersionHelper::onLoadFailed);
    }
    if (init) return;
    init = true;
    const std::string file = std::string(verFile).substr(1);

    const fs::path builtin = streamingFolder() / file;
    if (isFile(builtin)) {
        try {
            const auto bytes = readScrambled(builtin);
            auto table = engine::json::deserialize<ABVersion>(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            for (auto& d : table.gds) s_streamingVer[d._name] = d;
        } catch (const std::exception& e) {
            engine::Log::warningf("built-in version file {} unreadable: {}", builtin.string(),
                                  e.what());
        }
    }

    const fs::path downloaded = downloadFolder() / file;
    if (isFile(downloaded)) {
        try {
            const auto bytes = readScrambled(downloaded);
            auto table = engine::json::deserialize<ABVersion>(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            // Names end up as file names to delete: only ones a manifest could hold.
            std::erase_if(table.gds,
                          [](const ABVersionData& d) { return !Manifest::isSafeName(d._name); });
            // Assigned only once parsing has succeeded; an exception above leaves s_abv as it was.
            s_abv = std::move(table);
            for (auto& d : s_abv.gds) s_downloadVer[d._name] = d;
        } catch (const std::exception& e) {
            engine::Log::warningf("download version file {} unreadable: {}", downloaded.string(),
                                  e.what());
        }
    }
    if (s_downloadVer.empty()) s_abv = {};
}

void ABVersionHelper::onLoadFailed(const std::string& name, const std::string& error) {
    engine::Log::warning("load asset " + name + " failed : " + error);
    // With the entry gone, the next CheckUpdate for this name returns true unless the built-in
    // table has the wanted hash, so the package can be fetched again.
    RemoveFromDownload(name);
}

// True means a download is needed. With built-in hash A and downloaded hash B, asking for A
// deletes the download and returns false, asking for B returns false, and asking for C returns
// true. A name in neither table returns true.
bool ABVersionHelper::CheckUpdate(const std::string& name, const std::string& md5) {
    if (auto it = s_streamingVer.find(name); it != s_streamingVer.end() && it->second._md5 == md5) {
        RemoveFromDownload(name);
        return false;
    }
    if (auto it = s_downloadVer.find(name); it != s_downloadVer.end())
        return it->second._md5 != md5;
    return true;
}

// Updates the existing list entry instead of adding a second one, then rewrites the whole table
// file.
void ABVersionHelper::Save(const std::string& name, const std::string& md5) {
    s_downloadVer[name] = ABVersionData{name, md5};
    auto it = std::find_if(s_abv.gds.begin(), s_abv.gds.end(),
                           [&](const ABVersionData& d) { return d._name == name; });
    if (it != s_abv.gds.end())
        it->_md5 = md5;
    else
        s_abv.gds.push_back(ABVersionData{name, md5});
    SaveDownload();
}

bool ABVersionHelper::SaveDownload() {
    const std::string text = engine::json::serialize(s_abv);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    encodeByte(bytes, false);
    return Global::SaveFile((downloadFolder() / std::string(verFile).substr(1)).string(), bytes);
}

void ABVersionHelper::RemoveFromDownload(const std::string& name) {
    // Load failures of purely built-in packages arrive here too; returning early spares them a
    // rewrite of the table file.
    if (s_downloadVer.empty() || !s_downloadVer.count(name)) return;
    s_downloadVer.erase(name);
    if (Manifest::isSafeName(name)) {
        std::error_code ec;
        if (fs::remove(downloadFolder() / name, ec); ec)
            engine::Log::warning("delete file failed : " + name);
    }
    auto it = std::find_if(s_abv.gds.begin(), s_abv.gds.end(),
                           [&](const ABVersionData& d) { return d._name == name; });
    if (it != s_abv.gds.end()) s_abv.gds.erase(it);
    SaveDownload();
}

// ---- special package build ----------------------------------------------------------------------

void ABVersionHelper::useSpecialPackage(bool on) {
    g_special = on;
    ABManager::s_beforeLoad = on ? &ABVersionHelper::DoSpecialBundle : nullptr;
}

bool ABVersionHelper::isSpecialPackage() {
    return g_special;
}

// The key starts again at data[0] on each call. Data read in several pieces therefore only
// unscrambles correctly if every piece but the last has an even length, as the key is 2 bytes
// long.
bool ABVersionHelper::ReadData(std::istream& file, uint8_t* data, int32_t len) {
    if (len < 0) return false;
    file.read(reinterpret_cast<char*>(data), len);
    if (file.gcount() != len) return false;
    decodeByte(std::span<uint8_t>(data, static_cast<size_t>(len)), false);
    return true;
}

bool ABVersionHelper::readIndex() {
    findex_dic.clear();
    std::ifstream in(streamingFolder() / namefile, std::ios::binary);
    if (!in) {
        engine::Log::warning(std::string("special package index ") + namefile + " missing");
        return false;
    }
    // Puts the value together from its lowest byte up, whatever the machine's byte order: bytes
    // 0x10, 0x02 give 0x0210, which is 528. Each field is its own ReadData call, so the key
    // restarts with each field.
    auto readInt = [&](auto& value) {
        uint8_t raw[sizeof(value)];
        if (!ReadData(in, raw, sizeof(value))) return false;
        value = 0;
        for (size_t i = 0; i < sizeof(value); ++i)
            value |= static_cast<std::remove_reference_t<decltype(value)>>(raw[i]) << (8 * i);
        return true;
    };
    int32_t count = 0;
    if (!readInt(count) || count < 0) return false;
    std::map<std::string, finfo> index;
    // The index holds lengths only; positions are their running sum. Lengths 100, 50 and 70 give
    // positions 0, 100 and 150. It is 64-bit so that the limit test below cannot overflow.
    int64_t pos = 0;
    for (int32_t k = 0; k < count; ++k) {
        uint16_t nameLength = 0;
        int32_t len = 0;
        std::string name(0, '\0');
        if (!readInt(nameLength)) return false;
        name.resize(nameLength);
        if (!ReadData(in, reinterpret_cast<uint8_t*>(name.data()), nameLength) || !readInt(len) ||
            len < 0 || pos + len > INT32_MAX) {
            engine::Log::error(std::string("special package index ") + namefile + " is damaged");
            return false;
        }
        // Names become file names in the data folder.
        if (Manifest::isSafeName(name)) index[name] = finfo{len, static_cast<int32_t>(pos)};
        // Also advances for a skipped name, whose bytes still take up room in the data file.
        pos += len;
    }
    // Published only when complete. After any failure findex_dic stays empty, and DoSpecialBundle
    // then extracts nothing.
    findex_dic = std::move(index);
    return true;
}

void ABVersionHelper::DoSpecialBundle(const std::string& name) {
    if (!g_indexRead) {
        g_indexRead = true;
        readIndex();
        g_df.open(streamingFolder() / datafile, std::ios::binary);
        g_fdata.assign(static_cast<size_t>(maxlen), 0);
    }
    auto it = findex_dic.find(name);
    if (it == findex_dic.end()) return;
    const finfo info = it->second;
    const fs::path target = downloadFolder() / name;
    uintmax_t have = 0;
    // A file of the right length counts as already extracted. A name in the download table is left
    // alone so that the packed copy does not overwrite a download, which requires initNow to have
    // run before the first load.
    if ((isFile(target, &have) && have == static_cast<uintmax_t>(info.len)) ||
        s_downloadVer.count(name))
        return;
    if (!g_df.is_open()) return;
    // An earlier short read leaves the fail bit set, and seekg would then do nothing.
    g_df.clear();
    g_df.seekg(info.pos);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // Beside the target and renamed over it: a copy cut short is never taken for the package.
    const fs::path part = target.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        // Copies in pieces of at most maxlen: 12,000,000 bytes go as 5,242,880, 5,242,880 and
        // 1,514,240. maxlen must stay even, or the 2-byte key would be out of step from the second
        // piece on.
        for (int32_t left = info.len; left > 0;) {
            const int32_t n = std::min(left, maxlen);
            if (!ReadData(g_df, g_fdata.data(), n)) {
                engine::Log::error("special package " + name + ": " + datafile + " is short");
                out.close();
                fs::remove(part, ec);
                return;
            }
            out.write(reinterpret_cast<const char*>(g_fdata.data()), n);
            left -= n;
        }
        // Brings out errors of buffered writes while the part file can still be dropped. The block
        // then closes the stream before the rename.
        out.flush();
        if (!out) {
            engine::Log::error(target.string() + " write failed");
            out.close();
            fs::remove(part, ec);
            return;
        }
    }
    fs::rename(part, target, ec);
    if (ec) {
        engine::Log::error(target.string() + " write failed : " + ec.message());
        fs::remove(part, ec);
    }
}
