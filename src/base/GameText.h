// Texts by id from the language, tips and notice tables. A missing table or row shows the id's
// digits, so a text the content lacks is visible and findable rather than blank.
#pragma once

#include <cstdint>
#include <string>

namespace cats::text {

std::string GetString(int32_t id);
std::string GetTipString(int32_t id);
std::string GetNoticString(int32_t id);

}  // namespace cats::text
