/*
 * Binds each interface class to the name under which a template asks for it, one registration per
 * class, so it has to run before a template using these names is loaded.
 */
#include "src/ui/UiComponents.h"

#include "engine/ui/Template.h"
#include "src/sound/SoundManager.h"
#include "src/ui/BasePanel.h"
#include "src/ui/EmptyUI.h"
#include "src/ui/GlobalUI.h"
#include "src/ui/Gradient3.h"
#include "src/ui/LangText.h"
#include "src/ui/NetWait.h"
#include "src/ui/SysDialog.h"
#include "src/ui/TopTips.h"
#include "src/ui/UICurrencyCollect.h"
#include "src/ui/UISound.h"
#include "src/ui/UI_AutoAspect.h"

void registerGameUiComponents() {
    using engine::ui::ComponentRegistry;
    // The string is what templates hold: renaming the class must not change it, or those templates
    // no longer find their type.
    ComponentRegistry::registerType<BasePanel>("BasePanel");
    ComponentRegistry::registerType<GlobalUI>("GlobalUI");
    ComponentRegistry::registerType<SysDialog>("SysDialog");
    ComponentRegistry::registerType<TopTips>("TopTips");
    ComponentRegistry::registerType<NetWait>("NetWait");
    ComponentRegistry::registerType<UI_AutoAspect>("UI_AutoAspect");
    // Its base UIAdaptChild has no entry, being abstract.
    ComponentRegistry::registerType<UIBgScale>("UIBgScale");
    ComponentRegistry::registerType<UIButtonScale>("UIButtonScale");
    ComponentRegistry::registerType<UISound>("UISound");
    ComponentRegistry::registerType<EmptyUI>("EmptyUI");
    ComponentRegistry::registerType<UICurrencyCollect>("UICurrencyCollect");
    ComponentRegistry::registerType<SoundManager>("SoundManager");
    ComponentRegistry::registerType<LangText>("LangText");
    ComponentRegistry::registerType<Gradient3>("Gradient3");
}
