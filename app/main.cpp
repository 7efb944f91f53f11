// cats: the game client. Opens the window by default; see usageText() for the options.
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppHost.h"
#include "app/AppIdentity.h"
#include "app/AppOptions.h"
#include "engine/log/Log.h"

#if defined(CATS_HAVE_BOOT)
#include "src/scenes/Boot.h"
#else
#include "app/UiDemo.h"
#endif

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
    AppHost host(options);
    if (!host.start()) {
        std::fprintf(stderr, "cats: %s\n", host.error().c_str());
        return 1;
    }
#if defined(CATS_HAVE_BOOT)
    cats::bootGame(host);
#else
    // Until the game's boot sequence is linked in: the stand-in main screen, run by the host's
    // default frame (engine step, interface events and drawing).
    UiDemo demo;
#endif
    return host.run();
}
