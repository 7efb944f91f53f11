// Saves from many threads of one process committed together. A caller queues its save and, when
// no commit is under way, commits every save queued so far in one transaction on its own
// connection; the others wait for the commit that holds theirs. One durable flush then covers
// the whole group, and no caller returns before its save is on disk (or has failed).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/Store.h"

namespace catsrv {

struct SaveJob {
    int64_t account = 0;
    RecordKind kind = RecordKind::AllInfo;
    const std::string* json = nullptr;
    const std::optional<std::string>* name = nullptr;  // AllInfo only: the rank lists' name
    int64_t session = 0;
    // Set by the committer: whether the row took the save, or why it failed.
    bool saved = false;
    std::exception_ptr error;
    bool done = false;
};

class GroupCommit {
public:
    // Runs the saves of a group in one transaction. It never throws: a save that failed gets its
    // `error`, and when the transaction itself fails every save of the group gets one.
    using Committer = std::function<void(std::vector<SaveJob*>& group)>;

    // Returns once the transaction holding `job` has ended; rethrows its error.
    bool Save(SaveJob& job, const Committer& commit);

    // Saves waiting for the next commit, and the most one commit has held so far.
    size_t queued() const;
    size_t largestGroup() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    std::vector<SaveJob*> m_waiting;
    bool m_committing = false;
    size_t m_largest = 0;
};

// The group of one database (a SQLite file, a PostgreSQL URL), shared by the process's stores.
GroupCommit& GroupCommitFor(const std::string& database);

}  // namespace catsrv
