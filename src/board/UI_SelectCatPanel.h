// The cat collection (panel SELECTCATPANEL): a carousel of every cat of the game that snaps a
// card to the middle. The middle card's details (level, name, run skills, description) show
// below it, and the choose button makes that cat the player's current cat, the one on the main
// screen and in the cat run. Cats above the highest level reached show as silhouettes with
// "? ? ?" and cannot be chosen.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/Template.h"
#include "src/ui/BasePanel.h"

namespace engine {
class GameObject;
namespace ui {
class Button;
class ListView;
class Text;
}  // namespace ui
}  // namespace engine
struct catData;
class UI_SelectCatItem;

class UI_SelectCatPanel : public BasePanel, public engine::ui::IBindable {
public:
    static constexpr int32_t kTitle = 40018;
    static constexpr int32_t kChoose = 40019;
    static constexpr int32_t kLockedTip = 40042;
    static constexpr int32_t kInUse = 40043;

    static UI_SelectCatPanel* mInstance;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;

    // The carousel came to rest on the card at this position.
    void OnSnap(int32_t position);
    void ClickSelectBtn();
    void ClickCloseBtn();

    // The cat rows with ID > 0 in table order, filled once.
    std::vector<const catData*> SelectCatData;
    int32_t m_TargetCatid = 0;
    bool snapped() const { return m_Snapped; }

    engine::ui::Text *m_Title = nullptr, *m_CurrentLv = nullptr, *m_CurrentName = nullptr,
                     *m_CurrentSkillDes = nullptr, *m_CurrentCatDes = nullptr,
                     *m_SelectBtnText = nullptr, *m_TipsText = nullptr;
    engine::ui::Button *m_CloseBtn = nullptr, *m_SelectBtn = nullptr;
    engine::ui::ListView* m_List = nullptr;

protected:
    void awake() override;
    void onDestroy() override;

private:
    void ShowList();
    void RenderItem(engine::GameObject& go, int32_t position);
    void ShowDetails(const catData& row);
    void SetButton(bool enabled, int32_t caption);

    bool m_Init = false;
    bool m_Snapped = false;
    int32_t m_SnapPosition = -1;
};
