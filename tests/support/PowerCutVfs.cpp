/*
 * Puts a SQLite VFS in front of the default one and keeps, per file name, a log of the writes and
 * truncates made since that file was last synced. The write, truncate, sync and delete callbacks
 * ask tick() whether the power is still on, update the log and then act, so until restore() the
 * real files hold the newest state. A cut only sets a flag; restore() does the damage afterwards,
 * undoing the log from newest to oldest and replaying what the chosen loss lets survive. Log, flag
 * and counter are shared without a lock, so connections must not run at the same time on several
 * threads.
 */
#include "tests/support/PowerCutVfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace cats::testing {

// Our file object; the default VFS's own file object follows it in the same allocation.
struct PowerCutVfs::File {
    // Must stay the first member: SQLite holds a pointer to it, and file() casts that pointer back
    // to File.
    sqlite3_file base;
    PowerCutVfs* owner;
    std::string* name;  // null for SQLite's nameless temporary files
    sqlite3_file* real;
};

namespace {

// Room for File, kept a multiple of 16 for the default VFS's own object.
constexpr size_t kRealOffset = 64;

}  // namespace

// The callbacks SQLite calls through kMethods and the sqlite3_vfs. They are static because SQLite
// passes only its own structs; the PowerCutVfs is found through File::owner or pAppData.
struct VfsCalls {
    using File = PowerCutVfs::File;

    static File* file(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static sqlite3_file* real(sqlite3_file* f) { return file(f)->real; }
    static const sqlite3_io_methods* methods(sqlite3_file* f) { return real(f)->pMethods; }

    static int64_t sizeOf(sqlite3_file* f) {
        sqlite3_int64 size = 0;
        methods(f)->xFileSize(real(f), &size);
        return size;
    }
    // The bytes [from, to) as they are now, clipped to the file's end.
    static std::string bytes(sqlite3_file* f, int64_t from, int64_t to) {
        // Writing past the end overwrites nothing: for 4096 bytes at offset 4096 of a 4096-byte
        // file, both ends become 4096 and the result is empty, so the old size alone undoes that
        // write.
        to = std::min(to, sizeOf(f));
        if (to <= from) return {};
        std::string out(static_cast<size_t>(to - from), '\0');
        methods(f)->xRead(real(f), out.data(), static_cast<int>(out.size()), from);
        return out;
    }
    // Null for a nameless file, which restore() could not reopen. The log belongs to the name and
    // not to the handle, so two connections to one file share it.
    static std::vector<PowerCutVfs::Op>* log(sqlite3_file* f) {
        File* ours = file(f);
        return ours->name ? &ours->owner->unsynced_[*ours->name] : nullptr;
    }

    // The log outlives the handle: writes that were not synced before the close can still be lost
    // in restore().
    static int close(sqlite3_file* f) {
        int rc = methods(f) ? methods(f)->xClose(real(f)) : SQLITE_OK;
        delete file(f)->name;
        file(f)->name = nullptr;
        return rc;
    }
    static int read(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
        // Reads fail without power but are not counted, so they do not shift the point set by
        // cutAfter().
        if (file(f)->owner->powerOff_) return SQLITE_IOERR_READ;
        return methods(f)->xRead(real(f), out, amount, offset);
    }
    static int write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        if (!file(f)->owner->tick()) return SQLITE_IOERR_WRITE;
        if (auto* ops = log(f)) {
            PowerCutVfs::Op op;
            op.offset = offset;
            // The old state has to be taken before the write goes through. Writing 100 bytes at
            // 4000 in a 4050-byte file saves 50 old bytes and the size 4050, which together are
            // enough to undo it.
            op.oldSize = sizeOf(f);
            op.oldBytes = bytes(f, offset, offset + amount);
            op.newBytes.assign(static_cast<const char*>(data), static_cast<size_t>(amount));
            ops->push_back(std::move(op));
        }
        return methods(f)->xWrite(real(f), data, amount, offset);
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 size) {
        if (!file(f)->owner->tick()) return SQLITE_IOERR_TRUNCATE;
        if (auto* ops = log(f)) {
            PowerCutVfs::Op op;
            op.truncate = true;
            op.offset = size;
            op.oldSize = sizeOf(f);
            op.oldBytes = bytes(f, size, op.oldSize);
            ops->push_back(std::move(op));
        }
        return methods(f)->xTruncate(real(f), size);
    }
    static int sync(sqlite3_file* f, int) {
        if (!file(f)->owner->tick()) return SQLITE_IOERR_FSYNC;
        // This file's writes now count as durable and can no longer be undone. Logs of other files
        // stay, so a cut may keep one file's changes and lose another's.
        if (auto* ops = log(f)) ops->clear();
        return SQLITE_OK;
    }
    // Like the lock and shared-memory calls below, this is not counted and still works without
    // power, so a connection can be closed after a cut.
    static int fileSize(sqlite3_file* f, sqlite3_int64* size) {
        return methods(f)->xFileSize(real(f), size);
    }
    static int lock(sqlite3_file* f, int level) { return methods(f)->xLock(real(f), level); }
    static int unlock(sqlite3_file* f, int level) { return methods(f)->xUnlock(real(f), level); }
    static int checkReserved(sqlite3_file* f, int* out) {
        return methods(f)->xCheckReservedLock(real(f), out);
    }
    static int fileControl(sqlite3_file* f, int op, void* arg) {
        return methods(f)->xFileControl(real(f), op, arg);
    }
    static int sectorSize(sqlite3_file* f) { return methods(f)->xSectorSize(real(f)); }
    static int characteristics(sqlite3_file* f) {
        return methods(f)->xDeviceCharacteristics(real(f));
    }
    static int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return methods(f)->xShmMap(real(f), region, size, extend, out);
    }
    static int shmLock(sqlite3_file* f, int offset, int n, int flags) {
        return methods(f)->xShmLock(real(f), offset, n, flags);
    }
    static void shmBarrier(sqlite3_file* f) { methods(f)->xShmBarrier(real(f)); }
    static int shmUnmap(sqlite3_file* f, int deleteFlag) {
        return methods(f)->xShmUnmap(real(f), deleteFlag);
    }

    static const sqlite3_io_methods kMethods;

    static PowerCutVfs* owner(sqlite3_vfs* vfs) { return static_cast<PowerCutVfs*>(vfs->pAppData); }

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        PowerCutVfs* self = owner(vfs);
        File* ours = file(f);
        // SQLite calls xClose after a failed open if pMethods is set, so it stays null until the
        // open has succeeded.
        ours->base.pMethods = nullptr;
        ours->owner = self;
        ours->name = nullptr;
        ours->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kRealOffset);
        int rc = self->real_->xOpen(self->real_, name, ours->real, flags, outFlags);
        if (rc != SQLITE_OK) return rc;
        if (name) {
            ours->name = new std::string(name);
            // Only main databases are listed, once each; restore() builds the names of the
            // shared-memory files from them.
            if ((flags & SQLITE_OPEN_MAIN_DB) &&
                std::find(self->databases_.begin(), self->databases_.end(), name) ==
                    self->databases_.end()) {
                self->databases_.emplace_back(name);
            }
        }
        ours->base.pMethods = &kMethods;
        return SQLITE_OK;
    }
    // The log has to go with the file: restore() opens each name that has logged operations
    // without creating it, and would throw for a deleted one.
    static int remove(sqlite3_vfs* vfs, const char* name, int syncDir) {
        PowerCutVfs* self = owner(vfs);
        if (!self->tick()) return SQLITE_IOERR_DELETE;
        // SQLite syncs what it must keep before it deletes, so a delete counts as durable.
        self->unsynced_.erase(name);
        return self->real_->xDelete(self->real_, name, syncDir);
    }
    static int access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
        return owner(vfs)->real_->xAccess(owner(vfs)->real_, name, flags, out);
    }
    static int fullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
        return owner(vfs)->real_->xFullPathname(owner(vfs)->real_, name, n, out);
    }
    static int randomness(sqlite3_vfs* vfs, int n, char* out) {
        return owner(vfs)->real_->xRandomness(owner(vfs)->real_, n, out);
    }
    static int sleep(sqlite3_vfs* vfs, int micros) {
        return owner(vfs)->real_->xSleep(owner(vfs)->real_, micros);
    }
    static int currentTime(sqlite3_vfs* vfs, double* out) {
        return owner(vfs)->real_->xCurrentTime(owner(vfs)->real_, out);
    }
    static int lastError(sqlite3_vfs* vfs, int n, char* out) {
        return owner(vfs)->real_->xGetLastError(owner(vfs)->real_, n, out);
    }
    static int currentTime64(sqlite3_vfs* vfs, sqlite3_int64* out) {
        return owner(vfs)->real_->xCurrentTimeInt64(owner(vfs)->real_, out);
    }
};

// The order is that of sqlite3_io_methods. Version 2 includes the shared-memory calls a WAL needs;
// the two null slots belong to memory-mapped reads, so no read can bypass read() above.
const sqlite3_io_methods VfsCalls::kMethods = {
    2,        close,         read,        write,      truncate,        sync,   fileSize, lock,
    unlock,   checkReserved, fileControl, sectorSize, characteristics, shmMap, shmLock,  shmBarrier,
    shmUnmap, nullptr,       nullptr,
};

PowerCutVfs::PowerCutVfs() : real_(sqlite3_vfs_find(nullptr)), vfs_(new sqlite3_vfs{}) {
    // Version 2 is the first with xCurrentTimeInt64, which currentTime64() forwards to.
    if (!real_ || real_->iVersion < 2 || static_cast<size_t>(real_->szOsFile) > 1 << 16)
        throw std::runtime_error("PowerCutVfs: no usable default VFS");
    static_assert(sizeof(File) <= kRealOffset);
    vfs_->iVersion = 2;
    // SQLite allocates this much per open file: 64 bytes for File, then the default VFS's object.
    // If that one needs 120 bytes, the sum is 184.
    vfs_->szOsFile = static_cast<int>(kRealOffset) + real_->szOsFile;
    vfs_->mxPathname = real_->mxPathname;
    vfs_->zName = "cats-power-cut";
    vfs_->pAppData = this;
    vfs_->xOpen = VfsCalls::open;
    vfs_->xDelete = VfsCalls::remove;
    vfs_->xAccess = VfsCalls::access;
    vfs_->xFullPathname = VfsCalls::fullPathname;
    vfs_->xRandomness = VfsCalls::randomness;
    vfs_->xSleep = VfsCalls::sleep;
    vfs_->xCurrentTime = VfsCalls::currentTime;
    vfs_->xGetLastError = VfsCalls::lastError;
    vfs_->xCurrentTimeInt64 = VfsCalls::currentTime64;
    // The 1 makes this the default VFS. On failure vfs_ is deleted here, since a constructor that
    // throws runs no destructor.
    if (sqlite3_vfs_register(vfs_, 1) != SQLITE_OK) {
        delete vfs_;
        throw std::runtime_error("PowerCutVfs: cannot register");
    }
}

// Connections must be closed by now, because their files still point to this object.
PowerCutVfs::~PowerCutVfs() {
    sqlite3_vfs_unregister(vfs_);
    sqlite3_vfs_register(real_, 1);
    delete vfs_;
}

// The target is a running total: after 10 operations, cutAfter(3) sets 13, so two more succeed and
// the 13th is refused.
void PowerCutVfs::cutAfter(uint64_t operations) {
    cutAt_ = operations == 0 ? 0 : operations_ + operations;
}

// False means the caller must fail without touching the file or the log. The operation that meets
// the cut is counted; later ones are not.
bool PowerCutVfs::tick() {
    if (powerOff_) return false;
    ++operations_;
    if (cutAt_ != 0 && operations_ >= cutAt_) {
        powerOff_ = true;
        cutAt_ = 0;
        return false;
    }
    return true;
}

namespace {

// length may be less than bytes.size(), which is how a torn write is made.
void writeAt(int fd, const std::string& bytes, size_t length, int64_t offset) {
    if (length == 0) return;
    if (::pwrite(fd, bytes.data(), length, offset) != static_cast<ssize_t>(length))
        throw std::runtime_error("PowerCutVfs: pwrite failed");
}

void resize(int fd, int64_t size) {
    if (::ftruncate(fd, size) != 0) throw std::runtime_error("PowerCutVfs: ftruncate failed");
}

}  // namespace

void PowerCutVfs::restore(Loss loss, std::mt19937& random) {
    for (auto& [name, ops] : unsynced_) {
        if (ops.empty()) continue;
        int fd = ::open(name.c_str(), O_RDWR);
        if (fd < 0) throw std::runtime_error("PowerCutVfs: cannot reopen " + name);

        // Which ops reached the disk, and how much of the torn one.
        std::vector<bool> kept(ops.size(), false);
        // No operation has this index, so nothing is torn unless it is changed below.
        size_t torn = ops.size();
        size_t tornBytes = 0;
        auto upTo = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(random); };
        if (loss == Loss::Prefix || loss == Loss::TornPrefix) {
            // n runs from 0 to all operations, so a prefix can also lose everything or nothing.
            size_t n = upTo(ops.size());
            std::fill(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n), true);
            if (loss == Loss::TornPrefix && n < ops.size() && !ops[n].truncate &&
                ops[n].newBytes.size() > 1) {
                torn = n;
                // At least one byte lands and at least one is missing: for 4096 bytes, upTo(4094)
                // gives 0 to 4094 and tornBytes 1 to 4095. The size check above keeps the
                // subtraction from wrapping.
                tornBytes = 1 + upTo(ops[n].newBytes.size() - 2);
            }
        } else if (loss == Loss::Subset) {
            for (size_t i = 0; i < ops.size(); ++i) kept[i] = random() % 2 == 0;
        }

        // Back to the last synced state, newest op first, then forward again with what was kept.
        for (size_t i = ops.size(); i-- > 0;) {
            // Each operation saved the file as it found it, so undoing is right only when all
            // later ones are already undone.
            const Op& op = ops[i];
            if (op.truncate) {
                resize(fd, op.oldSize);
                writeAt(fd, op.oldBytes, op.oldBytes.size(), op.offset);
            } else {
                // The old bytes go back first, then the resize cuts off whatever the write had
                // appended.
                writeAt(fd, op.oldBytes, op.oldBytes.size(), op.offset);
                resize(fd, op.oldSize);
            }
        }
        for (size_t i = 0; i < ops.size(); ++i) {
            const Op& op = ops[i];
            if (op.truncate && kept[i]) resize(fd, op.offset);
            if (op.truncate) continue;
            // A kept write may lie beyond a lost one; the gap then reads as zeros.
            if (kept[i]) writeAt(fd, op.newBytes, op.newBytes.size(), op.offset);
            if (i == torn) writeAt(fd, op.newBytes, tornBytes, op.offset);
        }
        ::close(fd);
        ops.clear();
    }
    unsynced_.clear();
    for (const std::string& db : databases_) ::unlink((db + "-shm").c_str());
    powerOff_ = false;
    // operations_ runs on, and the next cutAfter() counts from that total.
    cutAt_ = 0;
}

}  // namespace cats::testing
