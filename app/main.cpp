// cats: the game client. Opens the window by default; see usageText() for the options.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppHost.h"
#include "app/AppIdentity.h"
#include "app/AppOptions.h"
#include "engine/identity/Identity.h"
#include "engine/prefs/Prefs.h"
#include "src/scenes/Boot.h"

namespace {

// SIGTERM (a logout, a service stop) and Ctrl+C end the run like a closed window, so the
// records are stored on the way out.
void stopOnSignal(int) {
    cats::app::AppHost::requestStop();
}

// The built-in packages catpack wrote: CATS_PACKAGES, else packages/builtin beside the program's
// folder (bin/../packages/builtin in a build or an install). --content names a loose source
// folder instead, so none are used then.
std::filesystem::path builtinPackages(const cats::app::AppOptions& options) {
    namespace fs = std::filesystem;
    if (!options.contentDir.empty()) return {};
    if (auto set = engine::envSetting("PACKAGES")) return *set;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (const fs::path& dir : {exe.parent_path().parent_path() / "packages" / "builtin",
                                exe.parent_path() / "packages" / "builtin"})
        if (fs::is_regular_file(dir / "ab", ec)) return dir;
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    using namespace cats::app;
    useAppIdentity();
    engine::Result<AppOptions> parsed =
        parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed) {
        std::fprintf(stderr, "cats: %s\n%s", parsed.error().c_str(), usageText());
        return 2;
    }
    const AppOptions options = std::move(parsed).value();
    if (options.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    std::signal(SIGTERM, stopOnSignal);
    std::signal(SIGINT, stopOnSignal);
    AppHost host(options);
    if (engine::Status started = host.start(); !started) {
        std::fprintf(stderr, "cats: %s\n", started.error().c_str());
        return 1;
    }
    cats::BootOptions boot;
    boot.configFile = options.configFile;
    boot.panel = options.panel;
    boot.servers = true;
    boot.packages = builtinPackages(options);
    // The comic plays in the window; bots and headless runs go straight on unless CATS_INTRO=1.
    boot.intro = !options.headless && options.botScript.empty();
    if (auto intro = engine::envSetting("INTRO")) boot.intro = *intro == "1";
    cats::GameBoot& game = cats::bootGame(host, boot);
    if (!game.ok()) {
        std::fprintf(stderr, "cats: %s\n", game.error().c_str());
        return 1;
    }
    const int rc = host.run();
    game.shutdown();
    // The last store is the one that counts: records that never reached the disk make a failed
    // run, however well the play went.
    if (!engine::Prefs::save()) {
        std::fprintf(stderr, "cats: the player records could not be saved: %s\n",
                     engine::Prefs::store().lastError().c_str());
        return 1;
    }
    // The main screen opens once the start-up over frames is done; it can still fail then.
    if (!game.ok()) {
        std::fprintf(stderr, "cats: %s\n", game.error().c_str());
        return 1;
    }
    return rc;
}
