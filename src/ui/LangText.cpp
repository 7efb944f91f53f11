/*
 * Looks up the template's text id and writes the result into the Text on the same object, if there
 * is one.
 */
#include "src/ui/LangText.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "src/ui/UiText.h"

void LangText::readTemplate(const nlohmann::json& props, engine::ui::InstantiateContext&) {
    textId_ = props.value("id", 0);
}

void LangText::Refresh() {
    if (auto* text = gameObject().getComponent<engine::ui::Text>()) text->setText(uiText(textId_));
}
