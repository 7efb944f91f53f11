// A design table: the rows of one row class, indexed by ID, kept in file order.
//
//   if (const auto* cats = TableWrapper<catData>::Instance) {
//       const catData* three = cats->GetData(3);            // null when absent
//       for (const auto& [id, row] : cats->GetDictionary()) ...
//   }
//
// One table per row class is live (Instance, null until its first successful load). A load
// builds a complete new table and only then makes it live, so a failed load (unreadable file,
// bad JSON, a wrong field type, a duplicate ID) leaves the previous table in place.
// Tables that are replaced are kept, not freed: rows handed out before a reload stay valid.
// Reloads happen only after a content update, so the cost is a few small tables.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/json/Serializer.h"
#include "engine/log/Log.h"
#include "engine/routine/Routine.h"
#include "src/tables/TableTextLoader.h"
#include "src/tables/Tid.h"

// A table that cannot be built from its text.
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Rows by ID: hash lookups, enumeration in file order.
template <class T>
class TableDictionary {
public:
    using Entry = std::pair<const int32_t, T>;

    T* find(int32_t id) {
        auto it = index_.find(id);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    const T* find(int32_t id) const { return const_cast<TableDictionary*>(this)->find(id); }
    bool contains(int32_t id) const { return index_.contains(id); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.cbegin(); }
    auto end() const { return entries_.cend(); }

    // Fails on an ID already present; `row` is left untouched then.
    bool add(T row) {
        const int32_t id = row.ID;
        if (!index_.emplace(id, entries_.size()).second) return false;
        entries_.emplace_back(id, std::move(row));
        return true;
    }
    void reserve(size_t n) {
        entries_.reserve(n);
        index_.reserve(n);
    }

private:
    std::vector<Entry> entries_;
    std::unordered_map<int32_t, size_t> index_;
};

template <class T>
class TableWrapper {
    static_assert(std::is_base_of_v<Tid, T>, "table rows derive from Tid");

public:
    // The rows as read; emptied and dropped once m_dic is built.
    std::optional<std::vector<T>> JsonUtility;
    TableDictionary<T> m_dic;

    static inline TableWrapper* Instance = nullptr;

    // Null for a negative id or an id not in the table.
    T* GetData(int32_t id) { return id < 0 ? nullptr : m_dic.find(id); }
    const T* GetData(int32_t id) const { return id < 0 ? nullptr : m_dic.find(id); }

    TableDictionary<T>& GetDictionary() { return m_dic; }
    const TableDictionary<T>& GetDictionary() const { return m_dic; }

    // A complete table from JSON text {"JsonUtility":[rows...]}, not yet live. Throws
    // engine::JsonError for bad JSON or a wrong field type, TableError for a missing row list
    // or a duplicate ID.
    static std::unique_ptr<TableWrapper> build(std::string_view text) {
        const engine::json::Document doc = engine::json::parse(text);
        if (!doc.is_object()) {
            throw TableError("expected an object with \"JsonUtility\", got " +
                             engine::json::kindName(doc));
        }
        auto it = doc.find("JsonUtility");
        if (it == doc.end() || !it->is_array()) {
            throw TableError("no \"JsonUtility\" array of rows");
        }
        auto table = std::make_unique<TableWrapper>();
        table->JsonUtility = engine::json::fromDocument<std::vector<T>>(*it);
        table->index();
        return table;
    }

    // Builds a table from `text` and makes it live. On failure logs an error naming `source`,
    // keeps the live table and returns false.
    static bool parse(std::string_view text, std::string_view source = {}) {
        try {
            install(build(text));
            return true;
        } catch (const std::exception& e) {
            engine::Log::errorf("table {} not loaded: {}", tableName(source), e.what());
            return false;
        }
    }

    // Asks the loader for `path`, waits for it and parses the text. Never throws: a failed
    // read is logged like a failed parse.
    static engine::Routine Load(std::string path, ITableTextLoader* loader = nullptr) {
        std::shared_ptr<TableTextRequest> request =
            (loader ? *loader : tableTextLoader()).LoadTable(path);
        co_await request;
        finish(path, *request);
    }

    // The same without waiting, for loaders that answer at once (the built-in one).
    static bool loadNow(const std::string& path, ITableTextLoader* loader = nullptr) {
        auto request = (loader ? *loader : tableTextLoader()).LoadTable(path);
        if (!request->isDone()) {
            engine::Log::errorf(
                "table {} not loaded: the loader answers later; load it in a routine", path);
            return false;
        }
        return finish(path, *request);
    }

    // Makes `table` the live one.
    static void install(std::unique_ptr<TableWrapper> table) {
        if (live()) retired().push_back(std::move(live()));
        live() = std::move(table);
        Instance = live().get();
    }

    // No table live any more, as before the first load (tests of a first start).
    static void unload() {
        if (live()) retired().push_back(std::move(live()));
        Instance = nullptr;
    }

private:
    void index() {
        auto& rows = *JsonUtility;
        m_dic.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const int32_t id = rows[i].ID;
            if (!m_dic.add(std::move(rows[i]))) {
                throw TableError("duplicate ID " + std::to_string(id) + " (row " +
                                 std::to_string(i) + ")");
            }
        }
        rows.clear();
        JsonUtility.reset();
    }

    static bool finish(const std::string& path, const TableTextRequest& request) {
        const engine::Result<std::string>& text = request.result();
        if (!text) {
            engine::Log::errorf("table {} not loaded: {}", path, text.error());
            return false;
        }
        return parse(*text, path);
    }

    static std::string tableName(std::string_view source) {
        return source.empty() ? std::string(engine::json::detail::topName<T>())
                              : std::string(source);
    }

    static std::unique_ptr<TableWrapper>& live() {
        static std::unique_ptr<TableWrapper> table;
        return table;
    }
    static std::vector<std::unique_ptr<TableWrapper>>& retired() {
        static std::vector<std::unique_ptr<TableWrapper>> tables;
        return tables;
    }
};
