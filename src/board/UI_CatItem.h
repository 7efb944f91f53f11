// UI_CatItem: the view of one board record, a copy of "Prefabs/UI/Cat" in its cell: the cat's
// level, its picture or its closed box, and the gold pop on the cat's interval. A box counts down
// `freeRoleBoxShowTime` seconds (or opens when tapped, or at once while auto merge runs).
// It is a panel so that the panel timers accept its callbacks; they stop with the view.
#pragma once

#include <cstdint>
#include <string>

#include "engine/tween/Tween.h"
#include "engine/ui/Template.h"
#include "src/player/PlayerData.h"
#include "src/ui/BasePanel.h"

namespace engine::ui {
class Text;
class Button;
class Canvas;
class Graphic;
}  // namespace engine::ui
struct catData;
struct boxData;
class MoveCat;
class UI_GridPanel;
class CatMotion;

class UI_CatItem : public BasePanel, public engine::ui::IBindable {
public:
    static constexpr float kChangeBoxSeconds = 2.0f;
    static constexpr float kBoxEffectSeconds = 1.0f;
    static constexpr int64_t kBoxTimerOffset = 10000;
    // Where the pop starts: over the cat's head, clear of the level badge (y grows downwards).
    static constexpr engine::Vec3 kPopStart{12.0f, -40.0f, 0.0f};

    // Fills the view from a record (kept as a copy; the list may move).
    void ShowCatUI(int32_t index, const Player::CatAllData& data, int32_t boxType);
    // Opens a closed box; a second call does nothing.
    void SetBoxState();
    // Countdown callback of the box.
    void ShowTime(int64_t time, int64_t id);
    // The gold pop, from its start.
    void StartAnimation();
    // The cat's moves: dropping in (bought, out of its box), the merge result's jump, the hand.
    void playArrival();
    void playCelebration();
    void lift(bool held);
    // Each tier of five levels has its own voice: "cat_voice1" .. "cat_voice8".
    static constexpr int32_t kLevelsPerVoice = 5;
    static constexpr int32_t kVoices = 8;
    static std::string voiceClip(int32_t level);
    CatMotion* motion() const { return motion_; }

    int64_t Guid() const { return mcat.Guid; }
    bool IsBox() const;
    MoveCat* Drag() const { return drag_; }
    engine::ui::Graphic* rayCatcher() const { return ray_; }
    engine::ui::Canvas* ownCanvas() const { return canvas_; }
    UI_GridPanel* Board() const { return board_.get(); }
    void setBoard(UI_GridPanel* board) { board_ = engine::Handle<UI_GridPanel>(board); }
    // Box countdown id of a record: Guid + 10000, wrapping instead of overflowing.
    static int64_t boxTimerId(int64_t guid);

    void describeRefs(engine::ui::RefBinder& b) override;

    const catData* m_CatData = nullptr;
    engine::ui::Text* m_Lvl = nullptr;
    engine::ui::Text* m_ProduceGold = nullptr;
    engine::ui::Button* m_BoxObj = nullptr;
    engine::GameObject* m_CatObj = nullptr;
    int32_t m_Index = -1;
    Player::CatAllData mcat;
    engine::GameObject* m_BoxEffectts = nullptr;
    float m_ProduceGoldInterval = 0;

protected:
    void awake() override;
    void onDestroy() override;

private:
    void ChangeBox();
    void LoadBoxModel(const std::string& path);
    void buildPop();
    void voice() const;

    const boxData* m_BoxData = nullptr;
    MoveCat* drag_ = nullptr;
    CatMotion* motion_ = nullptr;
    engine::ui::Graphic* ray_ = nullptr;
    engine::ui::Canvas* canvas_ = nullptr;
    engine::Handle<UI_GridPanel> board_;
    engine::Sequence pop_;
    bool registered_ = false;
};
