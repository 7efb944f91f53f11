// cats: the game client. Opens the window by default; see usageText() for the options.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppHost.h"
#include "app/AppIdentity.h"
#include "app/AppOptions.h"
#include "src/scenes/Boot.h"

namespace {

// SIGTERM (a logout, a service stop) and Ctrl+C end the run like a closed window, so the
// records are stored on the way out.
void stopOnSignal(int) {
    cats::app::AppHost::requestStop();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace cats::app;
    useAppIdentity();
    AppOptions options;
    std::string error;
    if (!parseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "cats: %s\n%s", error.c_str(), usageText());
        return 2;
    }
    if (options.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    std::signal(SIGTERM, stopOnSignal);
    std::signal(SIGINT, stopOnSignal);
    AppHost host(options);
    if (!host.start()) {
        std::fprintf(stderr, "cats: %s\n", host.error().c_str());
        return 1;
    }
    cats::BootOptions boot;
    boot.configFile = options.configFile;
    boot.panel = options.panel;
    boot.servers = true;
    cats::GameBoot& game = cats::bootGame(host, boot);
    if (!game.ok()) {
        std::fprintf(stderr, "cats: %s\n", game.error().c_str());
        return 1;
    }
    const int rc = host.run();
    game.shutdown();
    // The main screen opens once the start-up over frames is done; it can still fail then.
    if (!game.ok()) {
        std::fprintf(stderr, "cats: %s\n", game.error().c_str());
        return 1;
    }
    return rc;
}
