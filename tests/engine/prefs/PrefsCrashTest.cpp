// Kills a writing process at random moments and checks the store after every kill: it must
// hold exactly the state of one completed save, never older than the last acknowledged one.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include "engine/log/Log.h"
#include "engine/prefs/PrefsStore.h"
#include "tests/engine/prefs/TempFolder.h"

namespace engine {
namespace {

// Forks a child that saves numbered steps without end and reports each finished save through a
// pipe, then kills it and reopens the file in the parent. What a step writes depends on its number
// alone, so the parent can work out every expected value from the step number it finds in the
// store. The next child resumes from that number, so one file lives through all the rounds.
constexpr int kKeys = 8;

// The store after step s: every key rewritten, some deleted, so each step changes all of them.
bool deletedAt(int32_t step, int k) {
    // Step 1 deletes key 4 and step 5 deletes keys 0 and 5. A key deleted in one step is written
    // again in the next.
    return (step + k) % 5 == 0;
}
std::string textAt(int32_t step, int k) {
    // The tail grows from 0 to 49 characters and starts over, so row sizes keep changing: step 52
    // gives key 3 the text "3-52xx".
    return fmt::format("{}-{}{}", k, step, std::string(static_cast<size_t>(step % 50), 'x'));
}
int32_t intAt(int32_t step, int k) {
    // The factor 16 exceeds the key count, so no two steps share a value: step 2 uses 32 to 39 and
    // step 3 starts at 48.
    return step * 16 + k;
}
float floatAt(int32_t step, int k) {
    // Eighths are exact in binary, so the check can compare with == while steps stay below 2^21.
    return static_cast<float>(step) + static_cast<float>(k) / 8.0f;
}

void applyStep(PrefsStore& store, int32_t step) {
    for (int k = 0; k < kKeys; ++k) {
        std::string n = std::to_string(k);
        if (deletedAt(step, k)) {
            store.deleteKey("s" + n);
            store.deleteKey("i" + n);
            store.deleteKey("f" + n);
        } else {
            store.setString("s" + n, textAt(step, k));
            store.setInt("i" + n, intAt(step, k));
            store.setFloat("f" + n, floatAt(step, k));
        }
    }
    // The number is saved together with the keys, so it tells which state the file claims to hold.
    store.setInt("step", step);
}

// Leaves only through _exit or a kill, so the child never runs the destructors and exit handlers
// it inherited from the parent's test.
[[noreturn]] void runWriter(const std::filesystem::path& file, int ackFd) {
    PrefsStore store(file);
    for (int32_t step = store.getInt("step") + 1;; ++step) {
        applyStep(store, step);
        if (!store.save()) ::_exit(3);
        // Written only after save() returned true, so each number in the pipe stands for a
        // finished save. A write this small goes into a pipe whole or not at all.
        if (::write(ackFd, &step, sizeof step) != sizeof step) ::_exit(4);
    }
}

// Empty when the store holds exactly the state after `step`.
std::string differenceFromStep(const PrefsStore& store, int32_t step) {
    for (int k = 0; k < kKeys; ++k) {
        std::string n = std::to_string(k);
        if (deletedAt(step, k)) {
            if (store.hasKey("s" + n) || store.hasKey("i" + n) || store.hasKey("f" + n)) {
                return "key " + n + " should be deleted";
            }
        } else if (store.getString("s" + n) != textAt(step, k) ||
                   store.getInt("i" + n) != intAt(step, k) ||
                   store.getFloat("f" + n) != floatAt(step, k)) {
            return "key " + n + " holds another step's value";
        }
    }
    return {};
}

TEST(PrefsCrashTest, KillAtAnyMomentLeavesTheLastSaveOrTheOneBefore) {
    testing::TempFolder folder;
    auto file = folder / "prefs.db";
    std::mt19937 random(20261223);
    auto started = std::chrono::steady_clock::now();
    int rounds = 0;
    int aheadOfAck = 0;
    int32_t lastAck = 0;
    for (; rounds < 200 && std::chrono::steady_clock::now() - started < std::chrono::seconds(40);
         ++rounds) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            ::close(fds[0]);
            runWriter(file, fds[1]);
        }
        ::close(fds[1]);

        int acksBeforeKill = std::uniform_int_distribution<int>(1, 3)(random);
        int32_t step = 0;
        for (int i = 0; i < acksBeforeKill; ++i) {
            // Blocks until the next acknowledgement. The parent has closed its own write end, so
            // if the writer dies, read returns 0 and the assertion fails instead of hanging.
            ASSERT_EQ(::read(fds[0], &step, sizeof step), static_cast<ssize_t>(sizeof step))
                << "writer died in round " << rounds;
            lastAck = step;
        }
        // Land anywhere in the next step: while setting, inside the transaction, on fsync.
        for (int spin = std::uniform_int_distribution<int>(0, 3000)(random); spin > 0; --spin) {
            ::sched_yield();
        }
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        // A writer that ended by itself, with code 3 for a failed save or 4 for a failed write, is
        // a failure and not a crash to recover from.
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited with " << WEXITSTATUS(status);
        // The pipe keeps what the writer sent after the last counted read. Without emptying it,
        // lastAck could lag by several steps and a correct store would look too far ahead.
        while (::read(fds[0], &step, sizeof step) == static_cast<ssize_t>(sizeof step))
            lastAck = step;
        ::close(fds[0]);

        LogCapture log;
        PrefsStore store(file);
        ASSERT_EQ(log.count(LogKind::Error) + log.count(LogKind::Warning), 0u)
            << log.messages().front().text;
        int32_t stored = store.getInt("step");
        // Killed after the commit but before the acknowledgement: one step ahead.
        ASSERT_TRUE(stored == lastAck || stored == lastAck + 1)
            << "round " << rounds << ": stored " << stored << ", acknowledged " << lastAck;
        aheadOfAck += stored == lastAck + 1;
        ASSERT_EQ(differenceFromStep(store, stored), "")
            << "round " << rounds << " step " << stored;
        // The next writer continues after the stored step, even if that step was never
        // acknowledged.
        lastAck = stored;
    }
    // On a slow machine the 40 seconds can run out before 200 rounds; fewer than 20 would prove
    // too little.
    EXPECT_GE(rounds, 20);
    RecordProperty("rounds", rounds);
    RecordProperty("ahead_of_ack", aheadOfAck);
}

}  // namespace
}  // namespace engine
