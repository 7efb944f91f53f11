// A package manager on the manual clock over two temporary folders (built-in and downloads),
// with packages written by the engine's writer.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/AssetLoader.h"
#include "engine/assets/Manifest.h"
#include "engine/assets/PackageWriter.h"
#include "src/content/ABManager.h"
#include "src/content/ContentKeys.h"
#include "src/content/LoadManager.h"
#include "tests/engine/prefs/TempFolder.h"
#include "tests/support/EngineOnClock.h"

namespace contenttest {

using engine::assets::AssetKind;

// Turns packages described as path and text pairs into real package files and a matching manifest,
// then runs a package manager over them. SetUp makes the two folders, installs fixed keys and
// points the manager at the folders, so packages can be written from the test body onwards. A test
// usually calls write, passes the manifest to init, asks for assets and then steps frames until
// the answers are in. The manager and the loader outlive a single test, which is why TearDown
// shuts one down and empties the other's cache.
struct Pack {
    std::string name;
    std::vector<std::pair<std::string, std::string>> assets;  // asset path -> text
    std::vector<std::string> dependencies;
};

class ContentFixture : public testsupport::EngineOnClock {
protected:
    void SetUp() override {
        EngineOnClock::SetUp();
        builtin_ = dir_ / "builtin";
        download_ = dir_ / "download";
        std::filesystem::create_directories(builtin_);
        std::filesystem::create_directories(download_);
        ContentKeys keys;
        keys.magic = {0x12, 0x34};
        keys.magic_base = {0x56, 0x78};
        keys.table = {1, 2, 3, 4, 5, 6, 7, 8};
        ContentKeys::Use(keys);
        ABManager::setFolders(builtin_, download_);
    }
    void TearDown() override {
        ABManager::shutdown();
        // The worker has to be idle before the cache is cleared, or a load still under way could
        // end after the clearing.
        engine::assets::AssetLoader::instance().waitIdle();
        engine::assets::AssetLoader::instance().cache().clear();
        EngineOnClock::TearDown();
    }

    static std::vector<uint8_t> bytesOf(const Pack& pack) {
        engine::assets::PackageWriter w;
        for (const auto& [path, text] : pack.assets) w.add(path, LoadManager::kindOf(path), text);
        return w.bytes();
    }
    // Writes each package into `folder` and returns the manifest of them all.
    std::shared_ptr<engine::assets::Manifest> write(const std::vector<Pack>& packs,
                                                    const std::filesystem::path& folder) {
        std::vector<engine::assets::ManifestEntry> entries;
        for (const Pack& s : packs) {
            const auto bytes = bytesOf(s);
            engine::assets::writeFileAtomically(folder / s.name, bytes);
            // Hash and size come from the very bytes just written, so the manifest agrees with the
            // folder until a test overwrites a file.
            entries.push_back(
                {s.name, engine::assets::md5Hex(bytes), bytes.size(), s.dependencies});
        }
        return std::make_shared<engine::assets::Manifest>(std::move(entries));
    }
    void init(std::shared_ptr<const engine::assets::Manifest> manifest) {
        run(ABManager::Init(std::move(manifest), 30, 10));
        // Checked without stepping a frame: Init has to set Active before it first waits.
        ASSERT_NE(ABManager::Active, nullptr);
    }
    engine::RoutineHandle run(engine::Routine r) { return engine_->routines().start(std::move(r)); }
    // One frame after the loader's worker has answered everything asked so far.
    void frame(float dt = 0.1f) {
        engine::assets::AssetLoader::instance().waitIdle();
        engine_->step(dt);
    }
    void frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    template <class Op>
    void waitFor(const std::shared_ptr<Op>& op, int limit = 20) {
        // Waits for the worker before looking, so a slow disk does not use up frames.
        auto settled = [&] {
            engine::assets::AssetLoader::instance().waitIdle();
            return op->isDone();
        };
        // With the defaults this gives up after 20 frames of 0.1 s, 2 s on the manual clock. The
        // ASSERT below leaves only this helper, and the test body carries on after it.
        for (int i = 0; i < limit && !settled(); ++i) frame();
        ASSERT_TRUE(op->isDone());
    }
    ABManager& ab() { return *ABManager::Active; }
    bool loaded(const std::string& name) { return ab().m_LoadedAssetBundles.count(name) > 0; }
    bool handedOut(const std::string& name) { return ab().m_FinishedAssetBundles.count(name) > 0; }

    engine::testing::TempFolder dir_;
    std::filesystem::path builtin_, download_;
};

}  // namespace contenttest
