// A throwaway PostgreSQL cluster in a temporary folder, reached on a unix socket only, for
// the storage tests and the load bench. initdb refuses to run as root, so as root the
// cluster runs as the unprivileged user "nobody".
#pragma once

#include <memory>
#include <string>

#include "engine/core/Result.h"

namespace catsrv {

class PgCluster {
public:
    // The running cluster, or what is missing for one (the binaries, a user to run them). Tests
    // run it without flushing to disk; `durable` flushes every commit as a real server does.
    static engine::Result<std::unique_ptr<PgCluster>> Start(bool durable = false);
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    const std::string& url() const { return m_url; }
    // The cluster's folder; its data folder (with postmaster.pid) is data/ inside it.
    const std::string& dir() const { return m_dir; }

private:
    PgCluster() = default;
    engine::Status Boot(bool durable);

    std::string m_dir, m_bin, m_url, m_prefix;
};

}  // namespace catsrv
