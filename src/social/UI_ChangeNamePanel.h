// Rename: the new name is typed into a text field and checked here (SocialCommon's
// NameRefusal); a good one is stored in the player record, and the next save takes it to the
// server. No message is sent for it.
#pragma once

#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/ui/BasePanel.h"

namespace engine::ui {
class InputField;
}

class UI_ChangeNamePanel : public BasePanel, public engine::ui::IBindable {
public:
    engine::ui::Text *m_Title = nullptr, *m_Tips = nullptr, *m_OkText = nullptr,
                     *m_PlaceholderText = nullptr;
    engine::ui::InputField* m_InputField = nullptr;
    engine::ui::Button *m_OkBtn = nullptr, *m_CloseBtn = nullptr;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;
    // False with the refusing tip shown when the name is not taken.
    bool ClickOkBtn();
    void ClickCloseBtn();
    static bool IsSpace(const std::string& name);

protected:
    void awake() override;
};
