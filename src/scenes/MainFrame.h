// The first frame of the main screen: the player line (level, experience bar, gold, diamonds,
// income) and the board's cells with the cats of the player's records. The full main screen
// with its buttons, timers and board rules takes this template over later.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/Template.h"
#include "src/ui/BasePanel.h"

namespace engine::ui {
class Slider;
class Text;
class Image;
}  // namespace engine::ui

class MainFrame : public BasePanel, public engine::ui::IBindable {
public:
    static MainFrame* mInstance;

    // Level, experience, counters and cats from the player's records.
    void RefreshPlayerInfo();
    void RefreshGoldAndDiamond();
    void RefreshCats();
    // The picture of a cat level.
    static std::string catSprite(int32_t catId);

    void describeRefs(engine::ui::RefBinder& b) override;

    engine::ui::Text* m_Level = nullptr;
    engine::ui::Slider* m_LvlSlider = nullptr;
    engine::ui::Text* m_GoldNum = nullptr;
    engine::ui::Text* m_DiamondNum = nullptr;
    engine::ui::Text* m_ProduceGoldPreSecond = nullptr;
    engine::GameObject* m_GridPanelUI = nullptr;
    engine::ui::Text* m_BuyCatGold = nullptr;
    engine::ui::Text* m_PlayerName = nullptr;
    engine::GameObject* m_BuyCatModel = nullptr;

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;
};
