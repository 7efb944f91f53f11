/*
 * Answers questions about the Linux machine and the program's folders, and hands web addresses to
 * a desktop opener. Settings, overrides and the cached device id share one process-wide state,
 * which configure and the setters change. Folder lookups try their sources from the most specific
 * to the most general and run again on each call, while the device id is read or made once and
 * then remembered. openUrl checks the address, the display and the opener program before it starts
 * a process.
 */
#include "engine/device/Device.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "engine/identity/Identity.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct DeviceState {
    DeviceOptions options;
    std::optional<bool> reachability;
    std::optional<std::string> deviceId;
    std::string opener = "xdg-open";
};

DeviceState& state() {
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static DeviceState s;
    return s;
}

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset, so callers go on to their next source.
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::string trim(std::string s) {
    const char* space = " \t\r\n";
    // For text that is all blanks the search gives npos and everything is erased; below, npos + 1
    // wraps to 0, which is harmless on the empty string.
    s.erase(0, s.find_first_not_of(space));
    s.erase(s.find_last_not_of(space) + 1);
    return s;
}

// Accepts exactly the form newDeviceId makes; upper-case digits are rejected.
bool isDeviceId(const std::string& s) {
    if (s.size() != 32) return false;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// At most a few hundred bytes; empty for anything unreadable (a folder, no permission).
std::string readSmallFile(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buf[256];
    // A folder can be opened for reading, but reading it fails with -1, which ends as an empty
    // string.
    ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string newDeviceId() {
    std::random_device random;
    std::string id;
    // Each of the four 32-bit values is padded to eight digits, so 7 becomes "00000007" and the id
    // has 32 characters whatever the values.
    for (int i = 0; i < 4; ++i) id += fmt::format("{:08x}", static_cast<uint32_t>(random()));
    return id;
}

// Writes beside the target and renames, so a crash never leaves half an id behind.
bool writeFileAtomically(const fs::path& file, const std::string& content) {
    std::string temp = file.string() + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // A short write counts as a failure, so a cut-off file is not renamed over the target.
    bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    // The call stands before "&& ok" here and in the next line, so that it runs even after an
    // earlier step has failed; otherwise the descriptor would stay open.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool isWebAddress(std::string_view url) {
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    if (!startsWithNoCase("http://") && !startsWithNoCase("https://")) return false;
    if (url.size() > 8192) return false;
    for (unsigned char c : url) {
        // Rejects spaces, control characters and DEL. Because c is unsigned, bytes from 0x80 up
        // are not taken for negative values and pass.
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

// Resolved before fork: the child may only make async-signal-safe calls.
std::optional<std::string> findProgram(const std::string& program) {
    // A name with a slash is taken as a path and is not looked up or checked here.
    if (program.find('/') != std::string::npos) return program;
    std::stringstream path(env("PATH").value_or("/usr/local/bin:/usr/bin:/bin"));
    std::string dir;
    while (std::getline(path, dir, ':')) {
        if (dir.empty()) continue;
        std::string candidate = dir + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

}  // namespace

void Device::configure(const DeviceOptions& options) {
    state().options = options;
    // The data folder may have changed, and with it the file the id comes from.
    state().deviceId.reset();
}

fs::path Device::contentFolder() {
    if (state().options.contentFolder) return *state().options.contentFolder;
    if (auto fromEnv = envSetting("CONTENT")) return *fromEnv;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // If the link can't be read, a path inside the current folder stands in for the executable, so
    // the search starts in the current folder.
    return contentFolderFor(ec ? fs::current_path(ec) / identity().name : exe);
}

fs::path Device::contentFolderFor(const fs::path& executable) {
    std::error_code ec;
    for (fs::path dir = executable.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (fs::is_directory(dir / "content", ec)) return dir / "content";
        // The parent of "/" is "/" again, so this ends the walk at the root; a relative path ends
        // it by becoming empty. For /opt/game/bin/app the folders tried are /opt/game/bin,
        // /opt/game, /opt and /.
        if (dir == dir.parent_path()) break;
    }
    if (!identity().contentFolder.empty()) return identity().contentFolder;
    return "content";
}

fs::path Device::dataFolder() {
    fs::path folder;
    if (state().options.dataFolder) {
        folder = *state().options.dataFolder;
    } else if (auto fromEnv = envSetting("DATA_DIR")) {
        // A relative XDG_DATA_HOME is ignored and HOME is tried next. Folders from the options or
        // DATA_DIR are used as given, without the program's name appended.
        folder = *fromEnv;
    } else if (auto xdg = env("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) {
        folder = fs::path(*xdg) / identity().name;
    } else if (auto home = env("HOME")) {
        folder = fs::path(*home) / ".local" / "share" / identity().name;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        folder = fs::path(pw->pw_dir) / ".local" / "share" / identity().name;
    } else {
        folder = fs::temp_directory_path() / identity().name;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // A failure is only logged; the path is returned all the same, and later file operations
        // must cope with it.
        fs::create_directories(folder, ec);
        if (ec)
            Log::errorf("Device: cannot create the data folder {}: {}", folder.string(),
                        ec.message());
    }
    return folder;
}

std::string Device::osText() {
    utsname name{};
    if (::uname(&name) != 0) return "Linux";
    return fmt::format("{} {} {}", name.sysname, name.release, name.machine);
}

std::string Device::deviceModel() {
    return deviceModelFrom("/sys/devices/virtual/dmi/id/product_name");
}

std::string Device::deviceModelFrom(const fs::path& productNameFile) {
    std::string text = readSmallFile(productNameFile);
    // Only the first line counts. Without a newline, find gives npos and substr keeps the whole
    // text.
    std::string line = trim(text.substr(0, text.find('\n')));
    return line.empty() ? "Linux PC" : line;
}

std::string Device::deviceId() {
    if (state().deviceId) return *state().deviceId;
    fs::path file = dataFolder() / "device_id";
    std::error_code ec;
    if (fs::exists(file, ec)) {
        std::string stored = trim(readSmallFile(file));
        if (isDeviceId(stored)) {
            state().deviceId = stored;
            return stored;
        }
        Log::warningf("Device: {} holds no valid id; making a new one", file.string());
    }
    std::string id = newDeviceId();
    // If the file can't be written, the new id is still cached below, so the answer stays the same
    // until configure is called or the program ends.
    if (!writeFileAtomically(file, id + "\n")) {
        Log::errorf("Device: cannot keep the device id in {}", file.string());
    }
    state().deviceId = id;
    return id;
}

std::string Device::appVersion() {
    return identity().version;
}

bool Device::isNetworkReachable() {
    // Nothing is probed: without an override the network counts as reachable.
    return state().reachability.value_or(true);
}

void Device::setReachabilityOverride(std::optional<bool> reachable) {
    state().reachability = reachable;
}

void Device::setUrlOpener(std::string program) {
    state().opener = std::move(program);
}

bool Device::openUrl(std::string_view url) {
    if (!isWebAddress(url)) {
        Log::warningf("Device: not opening '{}': only http and https addresses are opened",
                      url.substr(0, 200));
        return false;
    }
    Log::infof("Device: open URL {}", url);
    if (!env("DISPLAY") && !env("WAYLAND_DISPLAY")) {
        Log::info("Device: no display, the URL is not opened");
        return false;
    }
    auto program = findProgram(state().opener);
    if (!program) {
        Log::errorf("Device: cannot open the URL, {} is not installed", state().opener);
        return false;
    }
    // execv needs null-terminated strings, which a string_view doesn't promise, hence the copy. It
    // and program must outlive argv, which only points into them.
    std::string arg(url);
    std::vector<char*> argv = {program->data(), arg.data(), nullptr};

    // Fork twice so the opener is adopted by init and never waits on us as a zombie.
    pid_t child = ::fork();
    if (child < 0) {
        Log::errorf("Device: cannot start {}: fork failed", *program);
        return false;
    }
    if (child == 0) {
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            // The opener gets an empty standard input, so it can't take input meant for the game.
            int devnull = ::open("/dev/null", O_RDWR);
            if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    // A signal can interrupt the wait; without the retry the first child would not be reaped and
    // status would mean nothing.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // This is the first child's status, which tells only whether the second fork worked; the
    // opener's own exit code is not seen here.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Log::errorf("Device: cannot start {}", *program);
        return false;
    }
    return true;
}

}  // namespace engine
