// Loads the design tables in their fixed order. The first set (texts, panel list) is read once
// per process; the rest can be read again after a content update. A table that fails keeps
// its previous state and the next one loads anyway.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine/Routine.h"
#include "src/tables/TableTextLoader.h"

class TableManager {
public:
    // True once LoadTables has gone through its whole list.
    static inline bool s_bFinish = false;

    // Language, tips and UI form tables; does nothing once the language table is live.
    static engine::Routine FirstLoadTables();
    // Every other table, one after the other.
    static engine::Routine LoadTables();

    // The same without waiting, for a loader that answers at once (the built-in folder).
    static void firstLoadTablesNow();
    static void loadTablesNow();

    // The suffix of the per-language tables ("_zh_Hans", "_zh_Hant", "_vi", "_en"). The game
    // points this at its language setting; until then it is "_en".
    static void setLanguageSuffixSource(std::function<std::string()> source);
    static std::string languageSuffix();

    // Paths of every table in load order, with `suffix` on the per-language ones.
    static std::vector<std::string> tablePaths(std::string_view suffix);
    static constexpr size_t kFirstLoadCount = 4;

    // Where table text comes from; null means the built-in folder.
    static void setLoader(ITableTextLoader* loader) { setTableTextLoader(loader); }
};
