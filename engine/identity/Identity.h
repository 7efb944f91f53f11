// Who the engine runs for. The engine keeps no names of its own program: the window title, the
// data folder's name, the prefix of the environment settings it reads (PREFIX + "LOG",
// PREFIX + "DATA_DIR", ...) and the version come from the program, handed over once at start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct Identity {
    std::string name = "engine";        // folder names: $XDG_DATA_HOME/<name>
    std::string title = "engine";       // the window's title
    std::string envPrefix = "ENGINE_";  // environment settings are <envPrefix><SETTING>
    std::string version = "0.0.0";
    std::string contentFolder;  // the build's content folder, the last resort; may be empty
    std::string icon;           // the window's icon: a picture of the content; may be empty
};

// Replaces the identity; settings read from the environment are read again on next use.
void setIdentity(Identity identity);
const Identity& identity();
// Counts setIdentity calls, so that a facility can tell its cached settings are stale.
uint32_t identityGeneration();

// The environment setting <envPrefix><setting>, when set and not empty.
std::optional<std::string> envSetting(std::string_view setting);

}  // namespace engine
