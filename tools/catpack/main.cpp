// catpack: builds the content packages. Usage and layout: tools/catpack/README.md.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/catpack/CatPack.h"

namespace {

// Goes to stdout when asked for with --help and to stderr after a mistake.
constexpr const char* kUsage =
    "usage: catpack --content DIR --out DIR [--keys FILE] [--overlay DIR --version N] "
    "[--special] [--quiet]\n";

}  // namespace

// Exit codes: 0 for success or help, 2 for a faulty command line, 1 when loading the keys or
// building fails.
int main(int argc, char** argv) {
    catpack::Options o;
    std::string keys;
    bool quiet = false;
    bool versionGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Moves i on to the value, so the loop does not take it for an option. In the error case i
        // has not moved yet, and argv[i] still names the option.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "catpack: %s needs a value\n%s", argv[i], kUsage);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--content")
            o.content = value();
        else if (a == "--out")
            o.out = value();
        else if (a == "--overlay")
            o.overlay = value();
        else if (a == "--keys")
            keys = value();
        else if (a == "--special")
            o.special = true;
        else if (a == "--quiet")
            quiet = true;
        else if (a == "--version") {
            const char* v = value();
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            // Refuses an empty value, trailing characters as in "12x", and negative numbers. The
            // upper limit is the largest 32-bit int, so the cast below keeps the value.
            if (!*v || *end || n < 0 || n > 2147483647) {
                std::fprintf(stderr, "catpack: --version wants a whole number, got '%s'\n", v);
                return 2;
            }
            o.version = static_cast<int>(n);
            versionGiven = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "catpack: unknown option '%s'\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (o.content.empty() || o.out.empty()) {
        std::fprintf(stderr, "catpack: --content and --out are required\n%s", kUsage);
        return 2;
    }
    // Checked after the loop, so the two options may come in either order.
    if (!o.overlay.empty() && !versionGiven) {
        std::fprintf(stderr, "catpack: --overlay needs --version (the new content version)\n");
        return 2;
    }
    try {
        // Inside the try block so that a problem with the keys is reported like a build error.
        // Without --keys the default path is used.
        o.keys = ContentKeys::Load(keys.empty() ? ContentKeys::ConfigPath()
                                                : std::filesystem::path(keys));
        const catpack::Summary r = catpack::build(o);
        if (!quiet)
            std::printf("catpack: version %d, %zu packages, %zu assets, %zu files written to %s\n",
                        o.version, r.packages, r.assets, r.written, o.out.string().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "catpack: %s\n", e.what());
        return 1;
    }
    return 0;
}
