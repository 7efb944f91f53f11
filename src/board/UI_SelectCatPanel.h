// The cat collection (panel SELECTCATPANEL): a carousel of every cat of the game that snaps a
// card to the middle. The middle card's details (level, name, run skills, description) show
// below it, and the choose button makes that cat the player's current cat, the one on the main
// screen and in the cat run. Cats above the highest level reached show as silhouettes with
// "? ? ?" and cannot be chosen.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/LiveObject.h"
#include "engine/ui/Forward.h"
#include "src/board/CatCarouselPanel.h"

struct catData;

class UI_SelectCatPanel : public CatCarouselPanel,
                          public engine::LiveBehaviour<UI_SelectCatPanel, engine::LiveWins::First> {
public:
    static constexpr int32_t kTitle = 40018;
    static constexpr int32_t kChoose = 40019;
    static constexpr int32_t kLockedTip = 40042;
    static constexpr int32_t kInUse = 40043;

    static inline UI_SelectCatPanel* const& mInstance = live_;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;

    void onSnap(int32_t position) override;
    void clickSelectBtn();

    // The cat rows with ID > 0 in table order, filled once.
    std::vector<const catData*> SelectCatData;

    engine::ui::Text *m_CurrentLv = nullptr, *m_CurrentName = nullptr, *m_CurrentSkillDes = nullptr,
                     *m_CurrentCatDes = nullptr, *m_SelectBtnText = nullptr, *m_TipsText = nullptr;
    engine::ui::Button* m_SelectBtn = nullptr;

protected:
    void awake() override;

private:
    void showList();
    void renderItem(engine::GameObject& go, int32_t position) override;
    void showDetails(const catData& row);
    void setButton(bool enabled, int32_t caption);
};
