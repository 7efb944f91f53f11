/*
 * Binds the run's panel classes to the names under which the template system's component registry
 * knows them. One call covers the whole set, and it holds no state of its own.
 */
#include "src/run/RunComponents.h"

#include "engine/ui/Template.h"
#include "src/run/UI_BattleResultPanel.h"
#include "src/run/UI_ChallengePanel.h"
#include "src/run/UI_ChallengeResultPanel.h"
#include "src/run/UI_GetChallengeCouponPanel.h"
#include "src/run/UI_MapPanel.h"
#include "src/run/UI_ResurrectedPanel.h"
#include "src/run/UI_SelectMapsPanel.h"

void registerRunComponents() {
    using engine::ui::ComponentRegistry;
    // Each string repeats its class name by hand, and the compiler does not compare the two, so a
    // renamed class needs its string checked as well.
    ComponentRegistry::registerType<UI_MapPanel>("UI_MapPanel");
    // Not every type has a header named after it in the list above; this one comes in through one
    // of the panel headers.
    ComponentRegistry::registerType<RunTapArea>("RunTapArea");
    ComponentRegistry::registerType<UI_SelectMapsPanel>("UI_SelectMapsPanel");
    ComponentRegistry::registerType<UI_MapGroupItem>("UI_MapGroupItem");
    ComponentRegistry::registerType<UI_BattleResultPanel>("UI_BattleResultPanel");
    ComponentRegistry::registerType<UI_ChallengePanel>("UI_ChallengePanel");
    ComponentRegistry::registerType<UI_ChallengeSliderPanel>("UI_ChallengeSliderPanel");
    ComponentRegistry::registerType<UI_ChallengeResultPanel>("UI_ChallengeResultPanel");
    ComponentRegistry::registerType<UI_ResurrectedPanel>("UI_ResurrectedPanel");
    ComponentRegistry::registerType<UI_GetChallengeCouponPanel>("UI_GetChallengeCouponPanel");
}
