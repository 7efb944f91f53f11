// The content server: GET /NAME?v=N answers the file NAME of the cdn folder, for the names of
// the packages its manifest "ab" lists and "ab" itself, nothing else. The name is never joined
// to the folder before it is found in that list, so no request reaches a file outside it.
//   200 the file · 400 a name no manifest could hold (.., ., backslash, control bytes, an
//   absolute path) or a "v" that is not a number · 404 any other name · 405 a method other
//   than GET and HEAD
// The manifest is read again when its file changes, so a new content version can be laid in
// place without a restart.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "server/Limits.h"

namespace catsrv {

class ContentServer {
public:
    // `baseKey`: the 2-byte key the manifest is scrambled with (contentkeys.json "magic_base").
    ContentServer(std::filesystem::path cdnDir, std::array<uint8_t, 2> baseKey);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Reads the manifest and binds (port 0: a free one); throws with the reason.
    void Start(const std::string& host, int port, const HttpLimits& limits = {});
    void Stop();
    int port() const { return m_port; }
    const std::filesystem::path& folder() const { return m_dir; }

    struct Reply {
        int status = 200;
        std::string body;
    };
    // What a GET of the decoded path answers; `version` is the "v" value or null.
    Reply Answer(const std::string& path, const std::string* version);

    // "magic_base" of a contentkeys.json; throws naming the file.
    static std::array<uint8_t, 2> ReadBaseKey(const std::string& keysFile);

private:
    struct Impl;
    std::filesystem::path m_dir;
    std::array<uint8_t, 2> m_key;
    std::unique_ptr<Impl> m_impl;
    int m_port = 0;
};

}  // namespace catsrv
