/*
 * Creates a private PostgreSQL 15 server under /tmp by running initdb and pg_ctl through the
 * shell, and stops and deletes it on destruction. Start makes the object first and Boot fills its
 * members step by step, so they tell the destructor how far the boot got: a folder means files to
 * remove, a URL means a server to stop. Command output is discarded; only the exit status counts.
 */
#include "server/PgCluster.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace catsrv {

namespace {
int Run(const std::string& cmd) {
    return std::system((cmd + " >/dev/null 2>&1").c_str());
}
}  // namespace

engine::Result<std::unique_ptr<PgCluster>> PgCluster::Start(bool durable) {
    // Whatever a failed start left behind goes with the object.
    std::unique_ptr<PgCluster> cluster(new PgCluster());
    ENGINE_TRY(cluster->Boot(durable));
    return cluster;
}

engine::Status PgCluster::Boot(bool durable) {
    m_bin = "/usr/lib/postgresql/15/bin";
    if (!std::filesystem::exists(m_bin + "/initdb") ||
        !std::filesystem::exists(m_bin + "/pg_ctl")) {
        return engine::Failure{"PostgreSQL 15 binaries not found in " + m_bin +
                               " (scripts/setup installs postgresql)"};
    }
    char tmpl[] = "/tmp/catserver-pg-XXXXXX";
    if (!mkdtemp(tmpl)) {
        return engine::Failure{"cannot make a temporary folder"};
    }
    m_dir = tmpl;
    if (geteuid() == 0) {
        passwd* nobody = getpwnam("nobody");
        if (!nobody || Run("command -v runuser") != 0) {
            return engine::Failure{
                "running as root without the user nobody or runuser: initdb cannot run"};
        }
        // mkdtemp makes a folder that only its owner can enter, so nobody must own it before
        // initdb runs.
        if (chown(m_dir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            return engine::Failure{"cannot hand the temporary folder to nobody"};
        }
        m_prefix = "runuser -u nobody -- ";
    }
    // Without TCP the port just names the socket file; process 41234 gets 20000 + 1234 = 21234.
    int port = 20000 + static_cast<int>(getpid() % 20000);
    if (Run(m_prefix + m_bin + "/initdb -D " + m_dir +
            "/data -A trust -U cats -E UTF8 --no-sync") != 0) {
        return engine::Failure{"initdb failed in " + m_dir};
    }
    std::string opts = "-k " + m_dir + " -p " + std::to_string(port) +
                       " -c listen_addresses='' -c max_connections=300 -c shared_buffers=128MB" +
                       (durable ? "" : " -c fsync=off");
    if (Run(m_prefix + m_bin + "/pg_ctl -D " + m_dir + "/data -l " + m_dir + "/log -w -t 60 -o \"" +
            opts + "\" start") != 0) {
        return engine::Failure{"pg_ctl start failed; see " + m_dir + "/log"};
    }
    // Set last, once the server answers.
    m_url = "postgresql:///postgres?host=" + m_dir + "&port=" + std::to_string(port) + "&user=cats";
    return {};
}

PgCluster::~PgCluster() {
    // The data is about to be deleted, so an immediate stop without a checkpoint will do; -w waits
    // for the server's end before its files go.
    if (!m_url.empty())
        Run(m_prefix + m_bin + "/pg_ctl -D " + m_dir + "/data -m immediate -w stop");
    if (!m_dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
}

}  // namespace catsrv
