// Where the text of a design table comes from. Tables ask by path ("Table/cat"); the loader
// answers with the UTF-8 JSON text, possibly frames later. Today the built-in content folder
// answers at once; the package loader that comes later plugs in here without any table code
// noticing.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "engine/routine/Routine.h"

// One pending read. A routine co_awaits it (as a shared_ptr) like any other operation.
class TableTextRequest : public engine::AsyncOperation {
public:
    bool isDone() const override { return done_.load(std::memory_order_acquire); }
    // Valid once done: the table's text, or why it could not be read.
    const engine::Result<std::string>& result() const { return result_; }

    // Called once by the loader that owns the request.
    void complete(std::string text);
    void fail(std::string error);

private:
    engine::Result<std::string> result_ = engine::Failure{"not read yet"};
    std::atomic<bool> done_{false};
};

class ITableTextLoader {
public:
    virtual ~ITableTextLoader() = default;
    // `path` is a table path as the table list names it, e.g. "Table/language_en".
    virtual std::shared_ptr<TableTextRequest> LoadTable(const std::string& path) = 0;
};

// Reads "Table/<name>" from <folder>/<name>.bytes at once. Without a folder it reads the
// device's built-in content folder's tables/, asked afresh on every read so a later choice of
// content folder (command line, environment) still counts.
class BuiltinTableLoader final : public ITableTextLoader {
public:
    BuiltinTableLoader();
    explicit BuiltinTableLoader(std::filesystem::path folder);

    std::shared_ptr<TableTextRequest> LoadTable(const std::string& path) override;
    std::filesystem::path folder() const { return folder_.empty() ? defaultFolder() : folder_; }

    static std::filesystem::path defaultFolder();

private:
    std::filesystem::path folder_;  // empty: the default
};

// The loader every table load uses unless told otherwise. Null restores the built-in one.
ITableTextLoader& tableTextLoader();
void setTableTextLoader(ITableTextLoader* loader);
