// The first-run guide: an overlay panel that darkens the screen around one button, points at it
// with a finger and shows a hint. Steps belong to buttons: a TutorialManager marker on a button
// (template values) registers its step with the live overlay; a tap on the overlay goes through
// to what lies beneath (FingerEvent) and moves the guide on to the step's successor.
//
// The step asked for last is stored, so a restart in the middle of a step resumes there. Fixed by
// the code: step 10 (a new player's first step), 11 (the same for a player who already ran a
// map), 12 (the drag step, which lets drags through to the board and moves on at the first
// merge) and the end id GameConfigData::MaxGuideId.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/LiveObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/LayoutMath.h"
#include "engine/ui/Template.h"
#include "src/ui/BasePanel.h"

namespace engine {
class GameObject;
namespace ui {
class Graphic;
class Text;
}  // namespace ui
}  // namespace engine

struct TutorialInfo {
    engine::Handle<BasePanel> m_form;
    engine::Handle<engine::GameObject> m_button;
    engine::Handle<engine::GameObject> m_dragTo;  // the drag step's end; null: the fixed slide
    bool m_needblack = false;
    bool m_flip = false;
    int32_t m_lang = -1;
    int32_t m_next = -1;
};

class Tutorial : public BasePanel,
                 public engine::ui::IBindable,
                 public engine::LiveBehaviour<Tutorial, engine::LiveWins::First> {
public:
    static constexpr int32_t kFirstStep = 10;
    static constexpr int32_t kReturningStep = 11;
    static constexpr int32_t kDragStep = 12;
    static constexpr float kShowDelay = 0.3f;
    static constexpr float kRelayoutDelay = 0.2f;
    static constexpr float kSlideToX = -76.0f;
    static constexpr float kMirrorFingerX = 250.0f;
    static constexpr const char* kStepKey = "TutorialStep";

    static inline Tutorial* const& Active = live_;

    // The main screen's start: resumes the stored step, or starts step 10 / 11 for a player who
    // has not finished the guide. A new player forgets any stored step first.
    static void startGuide(bool newPlayer);
    static void Trigger(int32_t step);
    static void Block(bool flag);
    // Every merge on the board: during the drag step the guide moves on (or, with no successor,
    // hides as the first merge used to make it).
    static void onMerge();
    // The step stored for a restart (-1 none).
    static int32_t storedStep();

    // Where a hint bubble of `size` stands, all in one space with y down: beside the marked
    // `button` (above it in the screen's lower half, else below), clear of the finger's whole
    // path, inside the screen, with its tail (on the edge towards the button, `tailAt` of the
    // width from the side it starts on) as near the button as the screen's edges allow; where
    // both ends serve alike, the tail goes right when `preferRight` (the marker's "flip").
    struct HintPlace {
        engine::ui::Point center;
        bool tailRight = false;  // the bubble mirrored: its tail near its right end
        bool tailUp = false;     // the bubble upside down: its tail on its upper edge
    };
    static HintPlace hintPlaceFor(engine::ui::Rect button, engine::ui::Rect finger,
                                  engine::ui::Point size, engine::ui::Rect screen, float tailAt,
                                  bool preferRight = false);
    static constexpr float kHintGap = 16.0f;     // between the bubble and what it must not cover
    static constexpr float kHintMargin = 12.0f;  // from the screen's edges
    static constexpr float kTailAt = 160.0f / 760.0f;  // the tail's tip in bubble.svg

    void Register(int32_t step, const TutorialInfo& info);
    void DoNext();
    void Show(int32_t step, const TutorialInfo& info);

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;

    int32_t m_curstep = -1;
    TutorialInfo m_curinfo;
    int32_t m_waiting = -1;
    std::map<int32_t, std::vector<TutorialInfo>> m_dic;

    engine::GameObject *m_finger = nullptr, *m_mask = nullptr, *m_mask1 = nullptr,
                       *m_black = nullptr, *m_show = nullptr, *m_tipsObj = nullptr;
    engine::ui::Text* m_tips = nullptr;
    engine::ui::Graphic* m_bgmask = nullptr;

    // The step whose layout is due (the 0.3 s wait), for tests.
    bool showPending() const { return pending_.has_value(); }
    bool stepShown() const { return m_show && m_show->activeSelf(); }

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    struct Pending {
        int32_t step;
        TutorialInfo info;
        float left;
    };
    void end();
    void queueShow(int32_t step, const TutorialInfo& info, float delay);
    engine::Vec3 localOf(engine::GameObject& go) const;
    // A rect of the screen (layout space) in the overlay's own space.
    engine::ui::Rect localRect(engine::ui::Rect world) const;
    // Puts the hint beside the step's button, out of the finger's way (hintPlaceFor).
    void placeHint(engine::GameObject& button, engine::Vec3 fingerFrom, engine::Vec3 fingerTo,
                   bool flip);

    std::optional<Pending> pending_;
    engine::Tween fingerTween_;
    int screenW_ = 0, screenH_ = 0;
    float relayout_ = -1;
};

// The marker on a button. Template keys: "step", "next", "lang", "needblack", "flip"; refs
// "m_button" (default: its own object) and "m_dragTo".
class TutorialManager : public engine::Behaviour,
                        public engine::ui::ITemplateReadable,
                        public engine::ui::IBindable {
public:
    void readTemplate(const nlohmann::json& props, engine::ui::InstantiateContext& ctx) override;
    void describeRefs(engine::ui::RefBinder& b) override;
    // Registers with the overlay once per overlay.
    void registerWith(Tutorial& overlay);
    static const std::vector<TutorialManager*>& live() { return liveManagers_; }

    int32_t m_step = 0;
    int32_t m_next = -1;
    int32_t m_lang = -1;
    bool m_needblack = false;
    bool m_flip = false;
    engine::GameObject* m_button = nullptr;
    engine::GameObject* m_dragTo = nullptr;

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    static std::vector<TutorialManager*> liveManagers_;
    engine::Handle<Tutorial> registered_;
};

// The overlay's tap relay: passes a tap to the first thing beneath it that handles taps.
class FingerEvent : public engine::Behaviour,
                    public engine::ui::IPointerClickHandler,
                    public engine::ui::IBindable {
public:
    static constexpr int32_t kDeadTapsToEnd = 5;
    void describeRefs(engine::ui::RefBinder& b) override;
    void onPointerClick(engine::ui::PointerEventData& e) override;

    engine::GameObject* m_bgmask = nullptr;
    int32_t m_times = 0;
};

void registerTutorialComponents();
