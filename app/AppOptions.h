// The command line of `cats`.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace cats::app {

struct AppOptions {
    bool headless = false;   // no window; fixed 1/60 s frames as fast as they go
    std::string screenshot;  // PNG of the last frame
    int frames = 0;          // frames to run, 0 = until quit (headless: see effectiveFrames)
    std::string dataDir;
    std::string botScript;
    std::string configFile;
    std::string contentDir;
    std::string panel;  // a panel opened over the main screen at start (UIForm name)
    int timeScale = 1;  // headless: game seconds per 1/60 s frame, times 60
    int width = 0;      // output pixels (--size WxH); 0 = the backend's own size
    int height = 0;
    bool help = false;
};

// Parses argv (without the program name): the options, or what is wrong with the command line.
engine::Result<AppOptions> parseOptions(const std::vector<std::string>& args);

const char* usageText();

// Screenshots are PNG files; a name that promises another format is refused.
bool isPngName(const std::string& path);

}  // namespace cats::app
