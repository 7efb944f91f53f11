// One sprite taken from a loaded package against the same bytes read from a loose file, in the
// same run. The package is the real "cats" package built by catpack from content/; the loose
// file is its source in content/.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "engine/assets/Package.h"
#include "engine/render/AssetSource.h"
#include "src/content/ContentKeys.h"
#include "src/content/LoadManager.h"
#include "tools/catpack/CatPack.h"

namespace {

constexpr const char* kSprite = "cats/cat_01.svg";

struct Built {
    std::filesystem::path dir;
    std::shared_ptr<engine::assets::Package> cats;
    Built() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "cats-bench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        catpack::Options o;
        o.content = CATS_CONTENT_DIR;
        o.out = dir;
        o.keys = ContentKeys::Load(ContentKeys::ConfigPath());
        catpack::build(o);
        cats = engine::assets::Package::openFile(dir / "builtin" / "cats");
    }
    ~Built() {
        cats.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Built& built() {
    static Built b;
    return b;
}

void BM_SpriteFromLoadedPackage(benchmark::State& state) {
    const auto& package = *built().cats;
    const std::string name = LoadManager::assetPathOf(kSprite);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        if (!package.read(name, out)) state.SkipWithError("sprite missing");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_SpriteFromLoadedPackage);

void BM_SpriteFromLooseFile(benchmark::State& state) {
    engine::render::FolderAssetSource source(CATS_CONTENT_DIR);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        if (!source.read(kSprite, out)) state.SkipWithError("sprite missing");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_SpriteFromLooseFile);

}  // namespace

BENCHMARK_MAIN();
