// What the game asks of the device it runs on: where the built-in content and the writable
// data live, what the device is (OS text, model, a lasting id, the application version),
// whether the network is reachable, and opening a web address in the user's browser.
//
// Folders, in order of precedence (<P> is the program's Identity::envPrefix, <name> its name):
//   content  DeviceOptions::contentFolder, env <P>CONTENT, a "content" folder beside the
//            executable or in one of its parents, Identity::contentFolder
//   data     DeviceOptions::dataFolder, env <P>DATA_DIR, $XDG_DATA_HOME/<name>,
//            ~/.local/share/<name>; created when first asked for
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct DeviceOptions {
    std::optional<std::filesystem::path> contentFolder;
    std::optional<std::filesystem::path> dataFolder;
};

class Device {
public:
    // Command-line choices; applies to later calls. Forgets cached answers (the device id).
    static void configure(const DeviceOptions& options);

    static std::filesystem::path contentFolder();
    // The content folder found from an executable's path: a "content" folder beside it or in
    // a parent, else the build setting.
    static std::filesystem::path contentFolderFor(const std::filesystem::path& executable);
    static std::filesystem::path dataFolder();

    // "Linux 6.1.0-13-amd64 x86_64"
    static std::string osText();
    static std::string deviceModel();
    // Model text read from a DMI product-name file; "Linux PC" when it has none.
    static std::string deviceModelFrom(const std::filesystem::path& productNameFile);
    // 32 lower-case hex digits, made once and kept in the data folder as "device_id".
    static std::string deviceId();
    static std::string appVersion();

    static bool isNetworkReachable();
    // Tests set a fixed answer; nothing restores the live one.
    static void setReachabilityOverride(std::optional<bool> reachable);

    // Opens an http or https address with the desktop's opener, without a shell, when a
    // display is present. Returns whether an opener was started.
    static bool openUrl(std::string_view url);
    // The program openUrl runs with the address as its only argument (default "xdg-open").
    static void setUrlOpener(std::string program);
};

}  // namespace engine
