// A SQLite VFS for tests that can cut the power. Every call goes to the default VFS, but the
// writes to each file since that file's last sync are remembered, and a cut puts every file
// back to what a disk could hold after losing power: none of those writes, a prefix of them,
// a prefix and a torn last write, or any subset. Syncs are not passed on: durability is
// simulated here, which keeps thousands of rounds fast.
//
// While alive it is the process's default VFS, so code under test needs no change.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

struct sqlite3_vfs;
struct sqlite3_file;

namespace cats::testing {

class PowerCutVfs {
public:
    enum class Loss {
        All,         // every unsynced write is lost
        Prefix,      // the first n of them reached the disk
        TornPrefix,  // the first n reached it, and the next one only up to some byte
        Subset,      // any of them reached it, in no order
    };

    PowerCutVfs();
    ~PowerCutVfs();
    PowerCutVfs(const PowerCutVfs&) = delete;
    PowerCutVfs& operator=(const PowerCutVfs&) = delete;

    // The power goes before the n-th write, sync, truncate or delete from now (1: the next);
    // 0 disarms. Once it is gone every such call, and every read, fails with an I/O error.
    void cutAfter(uint64_t operations);
    void cutNow() { powerOff_ = true; }
    bool powerOff() const { return powerOff_; }

    // Rewrites the files as `loss` leaves them and turns the power back on. Every connection
    // must be closed first (the shared-memory index of a WAL is dropped, as a reboot would).
    void restore(Loss loss, std::mt19937& random);

    // Writes, syncs, truncates and deletes seen so far.
    uint64_t operations() const { return operations_; }

private:
    struct Op {
        bool truncate = false;
        int64_t offset = 0;    // write: where; truncate: the new size
        int64_t oldSize = 0;   // the file's size before
        std::string oldBytes;  // what the op overwrote (for a truncate: what it cut off)
        std::string newBytes;  // write only
    };
    struct File;

    bool tick();
    friend struct VfsCalls;

    sqlite3_vfs* real_;
    sqlite3_vfs* vfs_;
    uint64_t operations_ = 0;
    uint64_t cutAt_ = 0;
    bool powerOff_ = false;
    std::map<std::string, std::vector<Op>> unsynced_;
    std::vector<std::string> databases_;
};

}  // namespace cats::testing
