// A text element whose words come from the language table: templates carry the text id, so the
// same layout reads right in every language.
#pragma once

#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/ui/Template.h"

class LangText : public engine::Behaviour, public engine::ui::ITemplateReadable {
public:
    int32_t textId_ = 0;

    // Shows the current language's text again (after a language change).
    void Refresh();

    void readTemplate(const nlohmann::json& props, engine::ui::InstantiateContext& ctx) override;

protected:
    void awake() override { Refresh(); }
};
