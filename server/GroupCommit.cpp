/*
 * Gathers writes from many threads into shared transactions, in two ways. With GroupCommit the
 * callers do the work: each adds its jobs under the mutex, and one that finds no commit running
 * takes the whole waiting list, commits it unlocked and wakes the rest. With SaveWriter a caller
 * only queues its job and goes on; a single thread swaps the queue out, passes it to SaveAll and
 * runs the callbacks in queue order. In both, jobs that arrive during a commit form the next
 * group.
 */
#include "server/GroupCommit.h"

#include <algorithm>
#include <map>
#include <memory>

#include "server/Log.h"

namespace catsrv {

bool GroupCommit::Save(SaveJob& job, const Committer& commit) {
    SaveMany({&job}, commit);
    if (job.error) std::rethrow_exception(job.error);
    return job.saved;
}

void GroupCommit::SaveMany(const std::vector<SaveJob*>& jobs, const Committer& commit) {
    // A flag a job, each written through its own pointer (so no vector<bool>).
    std::vector<char> done(jobs.size(), 0);
    std::unique_lock lock(m_mutex);
    for (size_t i = 0; i < jobs.size(); ++i) m_waiting.push_back({jobs[i], &done[i]});
    auto allDone = [&] { return std::all_of(done.begin(), done.end(), [](char d) { return d; }); };
    // After a wake-up a caller's jobs were either in the group just ended, or it waits or leads
    // again. Jobs of one call are queued under one lock, so they stay in one group.
    while (!allDone()) {
        if (m_committing) {
            m_done.wait(lock);
            continue;
        }
        m_committing = true;
        std::vector<Waiting> group;
        // Taken while the lock is held: three jobs that come in during this commit wait in the
        // emptied list and share the next one.
        group.swap(m_waiting);
        m_largest = std::max(m_largest, group.size());
        lock.unlock();
        std::vector<SaveJob*> batch;
        for (const Waiting& w : group) batch.push_back(w.job);
        commit(batch);
        lock.lock();
        // The waiters own their jobs: nothing of theirs is touched once they are done.
        for (const Waiting& w : group) *w.done = 1;
        m_committing = false;
        m_done.notify_all();
    }
}

size_t GroupCommit::queued() const {
    std::lock_guard lock(m_mutex);
    return m_waiting.size();
}

size_t GroupCommit::largestGroup() const {
    std::lock_guard lock(m_mutex);
    return m_largest;
}

GroupCommit& GroupCommitFor(const std::string& database) {
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<GroupCommit>> groups;
    std::lock_guard lock(guard);
    // Entries are not removed, so the reference handed out stays valid after the lock is released.
    auto& g = groups[database];
    if (!g) g = std::make_unique<GroupCommit>();
    return *g;
}

SaveWriter::SaveWriter(std::unique_ptr<Store> store) : m_store(std::move(store)) {
    // Started in the body, when every member the thread uses has been built.
    m_thread = std::thread([this] { Run(); });
}

SaveWriter::~SaveWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SaveWriter::Submit(SaveJob job, Done done) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({std::move(job), std::move(done)});
    }
    m_wake.notify_one();
}

void SaveWriter::Run() {
    std::vector<Queued> group;
    std::vector<SaveJob*> jobs;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // Stopping alone does not end the loop; it ends when the queue is empty too, so jobs
        // queued before the stop are still written.
        if (m_queue.empty()) return;
        group.swap(m_queue);
        lock.unlock();
        jobs.clear();
        for (Queued& q : group) jobs.push_back(&q.job);
        m_store->SaveAll(jobs);
        for (Queued& q : group) {
            // An exception from one callback is logged here, so the remaining callbacks still run
            // and the thread lives on.
            try {
                q.done(q.job);
            } catch (const std::exception& e) {
                Error("after a save: {}", e.what());
            }
        }
        group.clear();
        lock.lock();
    }
}

}  // namespace catsrv
