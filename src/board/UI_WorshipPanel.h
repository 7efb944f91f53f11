// The worship panel (WORSHIPPANEL): a carousel of the cats that can be worshipped, each with its
// blessing. The card in the middle can be worshipped once its cat is reached; the worshipped cat
// then bows on the altar for a moment. The choice is stored at once, so a closed game keeps it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/LiveObject.h"
#include "engine/ui/Forward.h"
#include "src/board/CatCarouselPanel.h"

struct worshipData;

class UI_WorshipPanel : public CatCarouselPanel,
                        public engine::LiveBehaviour<UI_WorshipPanel, engine::LiveWins::First> {
public:
    static constexpr int32_t kTitle = 80004;
    static constexpr int32_t kTips = 80005;
    static constexpr int32_t kTips1 = 80006;
    static constexpr int32_t kWorship = 80007;
    static constexpr int32_t kWorshipped = 40107;
    static constexpr float kBowSeconds = 1.6f;

    static inline UI_WorshipPanel* const& mInstance = live_;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;

    void onSnap(int32_t position) override;
    void ClickWorshipBtn();

    std::vector<const worshipData*> worshipDataList;

    engine::ui::Text *m_Tips = nullptr, *m_Tips1 = nullptr, *m_EffectDes = nullptr,
                     *m_BtnText = nullptr;
    engine::ui::Button* m_WorshipBtn = nullptr;
    engine::GameObject *m_WorshipCatObj = nullptr, *m_WorshipCatModel = nullptr;

protected:
    void awake() override;

private:
    void showList();
    void renderItem(engine::GameObject& go, int32_t position) override;
    void setButton(bool enabled, int32_t caption);

    int bowId_ = 0;  // the latest bow; an older one's end does not hide a newer one
};
