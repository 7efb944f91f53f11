#include "server/GroupCommit.h"

#include <map>
#include <memory>

namespace catsrv {

bool GroupCommit::Save(SaveJob& job, const Committer& commit) {
    std::unique_lock lock(m_mutex);
    m_waiting.push_back(&job);
    while (!job.done) {
        if (m_committing) {
            m_done.wait(lock);
            continue;
        }
        m_committing = true;
        std::vector<SaveJob*> group;
        group.swap(m_waiting);
        m_largest = std::max(m_largest, group.size());
        lock.unlock();
        commit(group);
        lock.lock();
        // The waiters own their jobs: nothing of theirs is touched once `done` is set.
        for (SaveJob* j : group) j->done = true;
        m_committing = false;
        m_done.notify_all();
    }
    if (job.error) std::rethrow_exception(job.error);
    return job.saved;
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
    auto& g = groups[database];
    if (!g) g = std::make_unique<GroupCommit>();
    return *g;
}

}  // namespace catsrv
