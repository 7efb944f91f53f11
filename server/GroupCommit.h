// Saves from many threads of one process committed together. A caller queues its save and, when
// no commit is under way, commits every save queued so far in one transaction on its own
// connection; the others wait for the commit that holds theirs. One durable flush then covers
// the whole group, and no caller returns before its save is on disk (or has failed).
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/Store.h"

namespace catsrv {

class GroupCommit {
public:
    // Runs the saves of a group in one transaction on the committing caller's connection.
    using Committer = std::function<void(const std::vector<SaveJob*>& group)>;

    // Returns once the transaction holding `job` has ended; rethrows its error.
    bool Save(SaveJob& job, const Committer& commit);
    // The same for several saves, whose errors stay in them.
    void SaveMany(const std::vector<SaveJob*>& jobs, const Committer& commit);

    // Saves waiting for the next commit, and the most one commit has held so far.
    size_t queued() const;
    size_t largestGroup() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    struct Waiting {
        SaveJob* job;
        char* done;  // set once the job's transaction has ended
    };
    std::vector<Waiting> m_waiting;
    bool m_committing = false;
    size_t m_largest = 0;
};

// The group of one database (a SQLite file, a PostgreSQL URL), shared by the process's stores.
GroupCommit& GroupCommitFor(const std::string& database);

// Writes that must not hold up their caller (the network loops): a thread of its own commits
// whatever is queued in one transaction on its own store, in the order queued, and then calls
// each write's `done`, on that thread, once the write is on disk or has failed.
class SaveWriter {
public:
    using Done = std::function<void(SaveJob& job)>;
    explicit SaveWriter(std::unique_ptr<Store> store);
    // Commits what is still queued, then stops.
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    void Submit(SaveJob job, Done done);

private:
    struct Queued {
        SaveJob job;
        Done done;
    };
    void Run();

    std::unique_ptr<Store> m_store;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Queued> m_queue;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace catsrv
