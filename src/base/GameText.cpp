/*
 * Three getters share one template, which looks an id up in the table of its row type.
 */
#include "src/base/GameText.h"

#include "src/tables/TableWrapper.h"
#include "src/tables/announcementTextData.h"
#include "src/tables/languageData.h"
#include "src/tables/tipsData.h"

namespace cats::text {
namespace {

template <class Row>
std::string lookup(int32_t id) {
    // A null Instance is treated like a missing row, so asking before a table exists is allowed.
    const auto* table = TableWrapper<Row>::Instance;
    const Row* row = table ? table->GetData(id) : nullptr;
    return row ? row->txt : std::to_string(id);
}

}  // namespace

std::string GetString(int32_t id) {
    return lookup<languageData>(id);
}
std::string GetTipString(int32_t id) {
    return lookup<tipsData>(id);
}
std::string GetNoticString(int32_t id) {
    return lookup<announcementTextData>(id);
}

}  // namespace cats::text
