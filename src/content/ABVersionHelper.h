// Which content packages need a download. Two version tables ("catVer" files, JSON scrambled
// with the non-base key): the built-in packages' and the downloaded ones'. A package whose hash
// the built-in table already has is never fetched (and a stale download of it goes); one the
// download table has under the same hash is current. A new built-in manifest means the
// application itself was updated, and every download is thrown away.
//
// Also the special package build: all packages in one scrambled file "cat_data" with the index
// "cat_name", extracted into the data folder one package at a time before its first load.
//
// Main thread only; everything is static, the tables are read once per run (Init).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Manifest.h"
#include "engine/json/Serializer.h"
#include "engine/routine/Routine.h"

struct ABVersionData {
    std::string _name;
    std::string _md5;
};
ENGINE_JSON_FIELDS(ABVersionData, _name, _md5)

struct ABVersion {
    std::vector<ABVersionData> gds;
};
ENGINE_JSON_FIELDS(ABVersion, gds)

// One package's place in "cat_data".
struct finfo {
    int32_t len = 0;
    int32_t pos = 0;
};

class ABVersionHelper {
public:
    static constexpr const char* verFile = "/catVer";
    static constexpr const char* datafile = "cat_data";
    static constexpr const char* namefile = "cat_name";
    static constexpr const char* md5Key = "abMD5";
    static constexpr int32_t maxlen = 5242880;

    static bool init;
    static std::map<std::string, ABVersionData> s_streamingVer;
    static std::map<std::string, ABVersionData> s_downloadVer;
    static ABVersion s_abv;
    static bool checkNew;
    static std::map<std::string, finfo> findex_dic;

    // The built-in content folder and the data folder. Also hands them to ABManager, so one
    // call sets both; without it they are ABManager's (or the device's) folders.
    static void setFolders(std::filesystem::path builtin, std::filesystem::path download);
    static std::filesystem::path streamingFolder();
    static std::filesystem::path downloadFolder();

    // The new-application check, at most once per run. A routine that co_yields the new
    // built-in manifest (std::shared_ptr<const engine::assets::Manifest>) when the application
    // was updated, and yields nothing otherwise:
    //   auto check = Utility::StartResult<std::shared_ptr<const engine::assets::Manifest>>(
    //       ABVersionHelper::CheckNewPackage());
    //   co_await check.handle();
    //   co_await ABManager::Init(check.Result(), 30, 10);   // null: Init loads "ab" itself
    static engine::Routine CheckNewPackage();
    // The same check done at once; null when nothing is new or it cannot tell.
    static std::shared_ptr<const engine::assets::Manifest> checkNewPackageNow();

    // Reads both version tables once per run and listens to ABManager::Active's load failures
    // (when it exists). A routine for the start-up sequence; InitNow does the same at once.
    static engine::Routine Init();
    static void initNow();

    static bool CheckUpdate(const std::string& name, const std::string& md5);
    static void Save(const std::string& name, const std::string& md5);
    static bool SaveDownload();
    static void RemoveFromDownload(const std::string& name);

    // Before a package load in the special package build (ABManager::s_beforeLoad).
    static void DoSpecialBundle(const std::string& name);
    // Sets or clears ABManager::s_beforeLoad (the channel layer's m_specialPackage).
    static void useSpecialPackage(bool on);
    static bool isSpecialPackage();

    // XOR with the 2-byte key (base or non-base); the same call restores.
    static void encodeByte(std::span<uint8_t> data, bool isBase);
    static void decodeByte(std::span<uint8_t> data, bool isBase) { encodeByte(data, isBase); }
    // Reads len bytes into data and unscrambles them (non-base key); false on a short read,
    // which leaves them scrambled.
    static bool ReadData(std::istream& file, uint8_t* data, int32_t len);

    // Forgets everything read this run and closes "cat_data" (a new start-up, tests).
    static void Reset();

private:
    static void onLoadFailed(const std::string& name, const std::string& error);
    static bool readIndex();
};
