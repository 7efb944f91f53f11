// Plays a sound when the button or toggle on the same object is used (or when its owner asks).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/Template.h"
#include "src/sound/SoundManager.h"

enum class PlayType { NormalType = 0, RandomType = 1, TogetherType = 2, ManualType = 3 };

class UISound : public engine::Behaviour, public engine::ui::ITemplateReadable {
public:
    // -1 plays the default choice of the type.
    void PlaySound(int index = -1);

    void readTemplate(const nlohmann::json& props, engine::ui::InstantiateContext& ctx) override;

    std::vector<std::string> m_ClipsName;
    PlayType m_Type = PlayType::NormalType;
    bool m_isBGM = false;
    FXSettings m_fxSettings = FXSettings::FX_Normal;

protected:
    void awake() override;
};
