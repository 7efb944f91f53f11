/*
 * Turns the advert settings text into a checked AdConfig and builds the provider it names. Load()
 * is the forgiving entry, which logs a parse failure and returns the defaults, while Parse()
 * throws; makeProvider() then relies on the names Parse() has accepted.
 */
#include "src/platform/AdConfig.h"

#include <stdexcept>

#include "engine/json/Json.h"
#include "engine/log/Log.h"
#include "src/platform/HouseAdProvider.h"
#include "src/platform/TestAdProvider.h"
#include "src/tables/GameData.h"

namespace cats::ads {

namespace {

// An absent key takes the fallback, while a present one of another type, null included, throws
// rather than being replaced.
std::string stringKey(const engine::json::Document& doc, const char* key, std::string fallback) {
    if (!doc.contains(key)) return fallback;
    if (!doc.at(key).is_string())
        throw AdConfigError(std::string("AdConfig: '") + key + "' must be a string");
    return doc.at(key).get<std::string>();
}

bool knownOutcome(const std::string& o) {
    return o == "reward" || o == "no_reward" || o == "play_error" || o == "abort" ||
           o == "load_error";
}

}  // namespace

AdConfig AdConfig::Parse(const std::string& text) {
    engine::json::Document doc = engine::json::parse(text);
    if (!doc.is_object()) throw AdConfigError("AdConfig: expected an object");
    AdConfig c;
    // Each field's own default serves as the fallback, so an empty object parses to the same
    // config as a missing file.
    c.provider = stringKey(doc, "provider", c.provider);
    c.slot = stringKey(doc, "slot", c.slot);
    c.testOutcome = stringKey(doc, "test_outcome", c.testOutcome);
    if (c.provider != "house" && c.provider != "test")
        throw AdConfigError("AdConfig: unknown provider '" + c.provider + "'");
    if (!knownOutcome(c.testOutcome))
        throw AdConfigError("AdConfig: unknown test_outcome '" + c.testOutcome + "'");
    if (c.slot.empty()) throw AdConfigError("AdConfig: 'slot' is empty");
    return c;
}

AdConfig AdConfig::Load() {
    auto text = GameData::readBuiltinResource(kResource);
    // No file is a normal case, so it isn't logged.
    if (!text) return {};
    try {
        return Parse(*text);
    } catch (const std::exception& e) {
        engine::Log::errorf("{} unreadable, house ads on the default slot: {}", kResource,
                            e.what());
        return {};
    }
}

std::unique_ptr<AdProvider> AdConfig::makeProvider() const {
    if (provider != "test") return std::make_unique<HouseAdProvider>();
    auto test = std::make_unique<TestAdProvider>();
    using Play = TestAdProvider::PlayResult;
    // The outcomes exclude each other, so at most one setter runs; "reward" matches none and
    // leaves the provider as constructed.
    if (testOutcome == "load_error") test->setLoadResult(TestAdProvider::LoadResult::Fail);
    if (testOutcome == "no_reward") test->setPlayResult(Play::NoReward);
    if (testOutcome == "play_error") test->setPlayResult(Play::PlayError);
    if (testOutcome == "abort") test->setPlayResult(Play::Abort);
    return test;
}

}  // namespace cats::ads
