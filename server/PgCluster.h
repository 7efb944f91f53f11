// A throwaway PostgreSQL cluster in a temporary folder, reached on a unix socket only, for
// the storage tests and the load bench. initdb refuses to run as root, so as root the
// cluster runs as the unprivileged user "nobody".
#pragma once

#include <string>

namespace catsrv {

class PgCluster {
public:
    // Starts the cluster; on failure url() is empty and why() says what is missing.
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    const std::string& url() const { return m_url; }
    const std::string& why() const { return m_why; }
    // The cluster's folder; its data folder (with postmaster.pid) is data/ inside it.
    const std::string& dir() const { return m_dir; }

private:
    std::string m_dir, m_bin, m_url, m_why, m_prefix;
};

}  // namespace catsrv
