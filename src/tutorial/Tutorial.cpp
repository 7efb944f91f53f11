// Sections: overlay, marker, tap relay.

#include "src/tutorial/Tutorial.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/TemplateData.h"
#include "engine/ui/UiSystem.h"
#include "src/core/GameManager.h"
#include "src/player/JsonHelper.h"
#include "src/tables/GameConfigData.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

// Markers between their awake and onDestroy, so an overlay created later can still collect them.
std::vector<TutorialManager*> TutorialManager::liveManagers_;

namespace {

// A null object is passed over, so callers need not check each template reference first.
void show(engine::GameObject* go, bool on) {
    if (go) go->setActive(on);
}

// The root counts as inside itself; a null object is inside nothing.
bool inside(const engine::GameObject* go, const engine::GameObject* root) {
    for (const engine::Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        if (&t->gameObject() == root) return true;
    return false;
}

// The nearest panel on the object or above it. Null when there is none, and Trigger then passes
// over a marker with that empty form.
BasePanel* panelOf(engine::GameObject& go) {
    for (engine::Transform* t = &go.transform(); t; t = t->parent())
        if (auto* p = t->gameObject().getComponent<BasePanel>()) return p;
    return nullptr;
}

// The smallest box around both: {0, 0, 10, 10} and {20, 5, 10, 10} give {0, 0, 30, 15}.
engine::ui::Rect unite(engine::ui::Rect a, engine::ui::Rect b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.right(), b.right()), y1 = std::max(a.bottom(), b.bottom());
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// ---- overlay ------------------------------------------------------------------------------------

ENGINE_UI_REFS(Tutorial, m_finger, m_tips, m_tipsObj, m_mask, m_mask1, m_black, m_show, m_bgmask);

// Starts with the guide's parts hidden until a step is shown. The marker list is copied before the
// walk, so the loop does not depend on that list staying unchanged while markers register.
void Tutorial::awake() {
    BasePanel::awake();
    show(m_show, false);
    // Remembered so update can notice a new screen size and lay the step out again.
    screenW_ = engine::ui::Screen::width();
    screenH_ = engine::ui::Screen::height();
    // Markers made before the overlay (the main screen opens first) register now.
    if (isLive())
        for (TutorialManager* m : std::vector<TutorialManager*>(TutorialManager::live()))
            m->registerWith(*this);
}

void Tutorial::OnEnter() {
    BasePanel::OnEnter();
    // Right above the bottom panel: pop-ups opened before or after it cover the guide with their
    // backdrop instead of sitting under its dark layer.
    const auto open = UIManager::Instance().stack();
    // With no other panel below it there is nothing to be placed above.
    if (open.empty() || open.front() == this) return;
    engine::Transform* bottom = &open.front()->transform();
    engine::Transform* parent = bottom->parent();
    // Sibling order only counts under a shared parent, so otherwise the overlay stays where it is.
    if (!parent || gameObject().transform().parent() != parent) return;
    const auto& kids = parent->children();
    const auto at = std::find(kids.begin(), kids.end(), bottom);
    if (at == kids.end()) return;
    size_t index = static_cast<size_t>(at - kids.begin()) + 1;
    const auto self = std::find(kids.begin(), kids.end(), &gameObject().transform());
    // Taking the overlay out from below moves the bottom panel down one place. With the overlay at
    // 0 and the panel at 2, index goes from 3 to 2, and the panel ends at 1, right beneath it.
    if (self != kids.end() && self < at) --index;
    gameObject().transform().setSiblingIndex(index);
}

void Tutorial::onDestroy() {
    // The finger's movement loops without end, so it has to be stopped here.
    fingerTween_.kill();
    BasePanel::onDestroy();
}

int32_t Tutorial::storedStep() {
    return engine::Prefs::hasKey(kStepKey) ? engine::Prefs::getInt(kStepKey, -1) : -1;
}

// A stored step from 1 to MaxGuideId - 1 is resumed, and it wins over pd.guide. Without one, guide
// values 1 and MaxGuideId both mean finished; any other value starts at kFirstStep when the map
// list is empty, else at kReturningStep. For a new player the key is deleted first, so old
// progress is not picked up.
void Tutorial::startGuide(bool newPlayer) {
    if (newPlayer) engine::Prefs::deleteKey(kStepKey);
    const int32_t stored = storedStep();
    const auto& pd = GameManager::PlayerData();
    int32_t step = -1;
    if (stored > 0 && stored < GameConfigData::MaxGuideId)
        step = stored;
    else if (pd.guide != 1 && pd.guide != GameConfigData::MaxGuideId)
        step = GameManager::PlayMapInfoData().mapList.empty() ? kFirstStep : kReturningStep;
    if (step < 0) return;
    if (!Active) {
        // The overlay pauses nothing: auto merge goes on as it was.
        const bool stopped = GameConfigData::stopAuto;
        UIManager::Instance().PushPanel(UIPanelType::TUTORIAL);
        GameConfigData::stopAuto = stopped;
    }
    Trigger(step);
}

// Makes `step` the guide's current goal: shown after a short delay if a usable marker is known, or
// left waiting until one registers. MaxGuideId and above end the guide. Does nothing without an
// overlay.
void Tutorial::Trigger(int32_t step) {
    Tutorial* t = Active;
    if (!t) return;
    if (step > GameConfigData::MaxGuideId - 1) {
        t->end();
        return;
    }
    // Saved before the marker lookup, so a step still waiting for its marker is also resumed after
    // a restart.
    engine::Prefs::setInt(kStepKey, step);
    auto it = t->m_dic.find(step);
    if (it == t->m_dic.end()) {
        // Register picks the step up from here once a marker for it arrives.
        t->m_waiting = step;
        return;
    }
    t->m_waiting = -1;
    // Several markers may share a step. The first one registered whose panel is enabled and whose
    // button is active in the hierarchy is taken.
    for (const TutorialInfo& info : it->second) {
        BasePanel* form = info.m_form.get();
        engine::GameObject* button = info.m_button.get();
        if (form && form->isActiveAndEnabled() && button && button->activeInHierarchy()) {
            t->queueShow(step, info, kShowDelay);
            return;
        }
    }
}

void Tutorial::Register(int32_t step, const TutorialInfo& info) {
    m_dic[step].push_back(info);
    // The first marker to arrive starts the awaited step. Clearing m_waiting keeps a second marker
    // of the same step from starting the delay over.
    if (step == m_waiting) {
        m_waiting = -1;
        queueShow(step, info, kShowDelay);
    }
}

// Hides the previous hint at once and leaves the new one to update, which counts the delay down.
// There is one slot, so a newer step replaces one that has not been shown yet.
void Tutorial::queueShow(int32_t step, const TutorialInfo& info, float delay) {
    show(m_show, false);
    show(m_tipsObj, false);
    show(m_finger, false);
    show(m_mask, false);
    pending_ = Pending{step, info, delay};
}

void Tutorial::Block(bool flag) {
    if (Active) Active->gameObject().setActive(flag);
}

void Tutorial::DoNext() {
    const int32_t next = m_curinfo.m_next;
    // A marker without a next step has -1, so a tap on its button leaves the guide where it is.
    if (next <= 0) return;
    // The same choice as in startGuide: with an empty map list the guide goes to kFirstStep
    // instead of kReturningStep.
    if (next == kReturningStep && GameManager::PlayMapInfoData().mapList.empty() &&
        GameManager::PlayerData().guide != 1) {
        Trigger(kFirstStep);
        return;
    }
    Trigger(next);
}

// Called for a merge on the board, which completes the drag step. Merges during other steps change
// nothing.
void Tutorial::onMerge() {
    Tutorial* t = Active;
    if (!t) return;
    // The step counts while shown, while waiting for its marker and during its delay, because the
    // player can merge before the hint is up.
    const bool dragging = t->m_curstep == kDragStep || t->m_waiting == kDragStep ||
                          (t->pending_ && t->pending_->step == kDragStep);
    if (!dragging) return;
    TutorialInfo info = t->m_curinfo;
    // Unless the drag step is on show, m_curinfo still describes an earlier step and its m_next
    // would lead to the wrong place, so the drag step's first marker is used.
    if (t->m_curstep != kDragStep) {
        auto it = t->m_dic.find(kDragStep);
        if (it != t->m_dic.end() && !it->second.empty()) info = it->second.front();
    }
    if (info.m_next <= 0) {
        // Nothing after the board part: the guide is over.
        t->end();
        return;
    }
    t->m_curstep = kDragStep;
    t->m_curinfo = info;
    // A drag hint still in its delay must not appear after the merge, which could happen if the
    // next step has no marker yet.
    t->pending_.reset();
    t->DoNext();
}

void Tutorial::end() {
    // A stored step wins over pd.guide in startGuide, so leaving the key would bring the guide
    // back.
    engine::Prefs::deleteKey(kStepKey);
    auto& pd = GameManager::PlayerData();
    // A guide value of 1 already counts as finished and is kept; any other is replaced by
    // MaxGuideId and saved.
    if (pd.guide != 1) {
        pd.guide = GameConfigData::MaxGuideId;
        JsonHelper::Save(CacheKey::PlayerData, pd);
    }
    // The guide is over from here on, though its object goes only at the end of the frame.
    stepDown();
    pending_.reset();
    fingerTween_.kill();
    auto& ui = UIManager::Instance();
    // Only the top panel can be hidden this way; the object is destroyed in either case.
    if (ui.current() == this) ui.HideCurrentPanel();
    engine::destroy(&gameObject());
}

engine::Vec3 Tutorial::localOf(engine::GameObject& go) const {
    return gameObject().transform().worldToLocal(go.transform().position());
}

// Converts two opposite corners and sorts them, so a mirrored axis still gives a positive size: x
// corners at 5 and -3 become x -3 and width 8.
engine::ui::Rect Tutorial::localRect(engine::ui::Rect world) const {
    const auto& t = gameObject().transform();
    const engine::Vec3 a = t.worldToLocal({world.x, world.y, 0});
    const engine::Vec3 b = t.worldToLocal({world.right(), world.bottom(), 0});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// Works out the bubble's centre and which way its tail points, without touching any object. All
// rectangles must be in the same space, with y growing downwards. tailAt is the tail's place as a
// share of the width from the left edge, before mirroring.
Tutorial::HintPlace Tutorial::hintPlaceFor(engine::ui::Rect button, engine::ui::Rect finger,
                                           engine::ui::Point size, engine::ui::Rect screen,
                                           float tailAt, bool preferRight) {
    HintPlace out;
    const engine::ui::Rect keepClear = unite(button, finger);
    const float buttonX = button.x + button.w * 0.5f;
    const float buttonY = button.y + button.h * 0.5f;
    // Vertically: on the side of the button with more room, beyond the finger's reach.
    out.tailUp = buttonY < screen.y + screen.h * 0.5f;
    // A button at y 200 on a screen from 0 to 1000 is in the upper half, so the bubble goes below
    // it with the tail up.
    float cy = out.tailUp ? keepClear.bottom() + kHintGap + size.y * 0.5f
                          : keepClear.y - kHintGap - size.y * 0.5f;
    const float top = screen.y + kHintMargin + size.y * 0.5f;
    const float bottom = screen.bottom() - kHintMargin - size.y * 0.5f;
    // std::clamp needs its lower bound not to exceed the upper one. A bubble taller than the
    // screen would cross them, so it is held at the top margin instead.
    cy = std::clamp(cy, top, std::max(top, bottom));
    // Horizontally: the tail over the button, from whichever end keeps the bubble on screen best.
    const float left = screen.x + kHintMargin + size.x * 0.5f;
    const float right = std::max(left, screen.right() - kHintMargin - size.x * 0.5f);
    // With a width of 400 and tailAt 0.25 the offset is 100, so a button at x 500 gives centres
    // 600 with the tail on the left and 400 with it on the right.
    const float offset = size.x * (0.5f - tailAt);  // tail to centre
    const float fromLeft = buttonX + offset, fromRight = buttonX - offset;
    const float clampedLeft = std::clamp(fromLeft, left, right);
    const float clampedRight = std::clamp(fromRight, left, right);
    const float missRight = std::abs(clampedRight - fromRight);
    const float missLeft = std::abs(clampedLeft - fromLeft);
    // A miss is how far clamping pulled the tail away from the button. The smaller one wins;
    // within half a unit, as when both sides fit, the marker's own preference decides.
    out.tailRight = std::abs(missRight - missLeft) < 0.5f ? preferRight : missRight < missLeft;
    out.center = {out.tailRight ? clampedRight : clampedLeft, cy};
    return out;
}

// Puts the bubble beside the button and clear of the finger at both ends of its movement, then
// mirrors the pictures to match. All positions are in the overlay's local space.
void Tutorial::placeHint(engine::GameObject& button, engine::Vec3 fingerFrom, engine::Vec3 fingerTo,
                         bool flip) {
    auto* hint = m_tipsObj ? engine::ui::RectTransform::of(*m_tipsObj) : nullptr;
    auto* buttonRect = engine::ui::RectTransform::of(button);
    if (!hint || !buttonRect) return;
    const engine::ui::Point size = hint->sizeDelta();
    // The finger's box at both ends of its path.
    engine::ui::Rect finger{fingerFrom.x, fingerFrom.y, 0, 0};
    if (auto* fr = m_finger ? engine::ui::RectTransform::of(*m_finger) : nullptr) {
        const engine::Vec3 sc = m_finger->transform().localScale();
        const engine::ui::Point fs = fr->sizeDelta(), pv = fr->data().pivot;
        auto boxAt = [&](engine::Vec3 at) {
            // A negative scale swaps the edges, hence the min and abs below. With pivot 0, size
            // 100, scale -1 and the finger at x 300, the edges are 300 and 200, giving a box at
            // 200 with width 100.
            const float x0 = at.x - pv.x * fs.x * sc.x, x1 = at.x + (1 - pv.x) * fs.x * sc.x;
            const float y0 = at.y - pv.y * fs.y * sc.y, y1 = at.y + (1 - pv.y) * fs.y * sc.y;
            return engine::ui::Rect{std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0),
                                    std::abs(y1 - y0)};
        };
        // The finger moves in a straight line, so a box around both ends also covers the way
        // between.
        finger = unite(boxAt(fingerFrom), boxAt(fingerTo));
    }
    const engine::ui::Point layout = engine::ui::UiSystem::of(gameObject().engine()).layoutSize();
    const HintPlace at = hintPlaceFor(localRect(buttonRect->worldBounds()), finger, size,
                                      localRect({0, 0, layout.x, layout.y}), kTailAt, flip);
    m_tipsObj->transform().setLocalPosition({at.center.x, at.center.y, 0});
    // Only the bubble's picture turns; the text and the guide cat stay upright.
    for (engine::Transform* c : m_tipsObj->transform().children()) {
        if (m_tips && &c->gameObject() == &m_tips->gameObject()) continue;
        const bool bubble = c->gameObject().name() == "Bubble";
        // Children other than the text are mirrored sideways with the tail, but only the one named
        // "Bubble" is also turned upside down, so that name must stay in step with the template.
        c->setLocalScale({at.tailRight ? -1.0f : 1.0f, bubble && at.tailUp ? -1.0f : 1.0f, 1});
    }
}

void Tutorial::Show(int32_t step, const TutorialInfo& info) {
    // Recorded before the button check, so DoNext can follow this step's m_next even when its
    // button is gone.
    m_curstep = step;
    m_curinfo = info;
    engine::GameObject* button = info.m_button.get();
    if (!button) return;
    show(m_show, true);
    show(m_tipsObj, true);
    show(m_finger, true);
    show(m_mask, true);

    const engine::Vec3 p = localOf(*button);
    if (m_mask) m_mask->transform().setLocalPosition(p);
    if (m_mask1) m_mask1->transform().setLocalPosition(p);
    show(m_mask1, info.m_needblack);
    show(m_black, info.m_needblack);

    // Show runs again for the same step after a resize; without this the old endless movement
    // would compete with the new one.
    fingerTween_.kill();
    engine::Vec3 fingerFrom = p, fingerTo = p;
    if (m_finger) {
        auto& ft = m_finger->transform();
        if (step == kDragStep) {
            // The player drags on the board through the overlay.
            if (m_bgmask) m_bgmask->setRaycastTarget(false);
            // An earlier tap step may have left the finger mirrored.
            ft.setLocalScale({1, 1, 1});
            ft.setLocalPosition(p);
            // Without a drag target the finger slides level to a fixed x.
            engine::Vec3 to{kSlideToX, p.y, p.z};
            if (engine::GameObject* end = info.m_dragTo.get()) to = localOf(*end);
            fingerTo = to;
            fingerTween_ = engine::tween::localMove(ft, to, 0.8f);
            // Restart jumps back to the beginning each time and so shows a one-way drag, while the
            // tap hint below swings back and forth.
            fingerTween_.setEase(engine::Ease::InOutQuad)
                .setLoops(-1, engine::LoopType::Restart)
                .setLink(m_finger);
        } else {
            // A drag step shown earlier switches this off, so a tap step has to switch it on
            // again.
            if (m_bgmask) m_bgmask->setRaycastTarget(true);
            // The finger turns towards the middle so it stays on screen near the edges.
            const float sx = p.x > kMirrorFingerX ? -1.0f : 1.0f;
            const float sy = p.y > 0 ? -1.0f : 1.0f;
            ft.setLocalScale({sx, sy, 1});
            // With p.y at 300, sy is -1 and the finger moves between y 280 and 260, on the side
            // nearer the middle.
            fingerFrom = {p.x + 20 * sx, p.y + 20 * sy, p.z};
            fingerTo = {p.x + 40 * sx, p.y + 40 * sy, p.z};
            ft.setLocalPosition(fingerFrom);
            fingerTween_ = engine::tween::localMove(ft, fingerTo, 0.7f);
            fingerTween_.setEase(engine::Ease::InOutQuad)
                .setLoops(-1, engine::LoopType::Yoyo)
                .setLink(m_finger);
        }
    }

    // A negative text id, the default for a marker, means the step has no bubble.
    if (info.m_lang >= 0) {
        // Comes after the finger is set up, because placeHint reads its scale and needs both ends
        // of its path.
        placeHint(*button, fingerFrom, fingerTo, info.m_flip);
        if (m_tips) m_tips->setText(uiText(info.m_lang));
    } else {
        show(m_tipsObj, false);
    }
}

void Tutorial::update() {
    // Unscaled time, so the delays do not stretch or stop with the game's time scale.
    const float dt = gameObject().engine().time().unscaledDeltaTime();
    if (pending_) {
        pending_->left -= dt;
        if (pending_->left <= 0) {
            // Copied out before the reset, because Show takes the info by reference and the reset
            // destroys the original.
            Pending due = *pending_;
            pending_.reset();
            Show(due.step, due.info);
        }
    }
    const int w = engine::ui::Screen::width(), h = engine::ui::Screen::height();
    if (w != screenW_ || h != screenH_) {
        screenW_ = w;
        screenH_ = h;
        // Each further change of size starts the delay again, so a window being dragged is laid
        // out once it settles.
        relayout_ = kRelayoutDelay;
    }
    // A negative value means no layout is due. The countdown crosses zero once, which triggers the
    // layout and disarms it in one go.
    if (relayout_ >= 0) {
        relayout_ -= dt;
        // Here `info` inside Show is m_curinfo itself, so a change to the member during Show would
        // also change the argument.
        if (relayout_ < 0 && stepShown()) Show(m_curstep, m_curinfo);
    }
}

// ---- marker -------------------------------------------------------------------------------------

void TutorialManager::readTemplate(const nlohmann::json& j, engine::ui::InstantiateContext&) {
    m_step = engine::ui::jsonInt(j, "step", 0);
    // The -1 defaults here and for the text stand for none: DoNext stops on the first and Show
    // hides the bubble on the second.
    m_next = engine::ui::jsonInt(j, "next", -1);
    m_lang = engine::ui::jsonInt(j, "lang", -1);
    m_needblack = engine::ui::jsonBool(j, "needblack", false);
    m_flip = engine::ui::jsonBool(j, "flip", false);
}

ENGINE_UI_REFS(TutorialManager, m_button, m_dragTo);

void TutorialManager::awake() {
    liveManagers_.push_back(this);
}

// Covers a marker that comes after the overlay; one that comes before it is collected by the
// overlay's awake.
void TutorialManager::start() {
    if (Tutorial::Active) registerWith(*Tutorial::Active);
}

void TutorialManager::onDestroy() {
    // A later overlay walks this list and would otherwise call a destroyed marker.
    liveManagers_.erase(std::remove(liveManagers_.begin(), liveManagers_.end(), this),
                        liveManagers_.end());
}

void TutorialManager::registerWith(Tutorial& overlay) {
    // Both the overlay's awake and the marker's start can lead here, and a second entry would list
    // the marker twice. A new overlay is a different object, so the marker registers again with
    // it.
    if (registered_.get() == &overlay) return;
    registered_ = engine::Handle<Tutorial>(&overlay);
    TutorialInfo info;
    // Without a button of its own choice the marker points at the object it sits on.
    engine::GameObject* button = m_button ? m_button : &gameObject();
    // The panel is looked up from the button, not the marker, because Trigger needs to know
    // whether the button's panel is open.
    info.m_form = engine::Handle<BasePanel>(panelOf(*button));
    info.m_button = engine::Handle<engine::GameObject>(button);
    if (m_dragTo) info.m_dragTo = engine::Handle<engine::GameObject>(m_dragTo);
    info.m_needblack = m_needblack;
    info.m_flip = m_flip;
    info.m_lang = m_lang;
    info.m_next = m_next;
    overlay.Register(m_step, info);
}

// ---- tap relay ----------------------------------------------------------------------------------

ENGINE_UI_REFS(FingerEvent, m_bgmask);

// Passes a tap caught by the overlay on to what lies beneath: casts again at the same point and
// gives the event to the first click handler outside the overlay. The guide moves on only if one
// was found.
void FingerEvent::onPointerClick(engine::ui::PointerEventData& e) {
    using engine::ui::EventSystem;
    using engine::ui::IPointerClickHandler;
    const engine::GameObject* overlay =
        Tutorial::Active ? &Tutorial::Active->gameObject() : nullptr;
    std::vector<engine::ui::RaycastResult> hits;
    engine::ui::UiSystem::of(gameObject().engine()).raycastAll(e.position, hits);
    bool delivered = false;
    for (const auto& hit : hits) {
        engine::GameObject* go = hit.gameObject;
        if (!go || go == &gameObject() || go == m_bgmask) continue;
        if (overlay && inside(go, overlay)) continue;
        engine::GameObject* target = EventSystem::handlerObject<IPointerClickHandler>(go);
        // The handler may sit on a different object from the one hit, so it is checked against the
        // overlay as well.
        if (!target || (overlay && inside(target, overlay))) continue;
        if (auto* handler = EventSystem::handlerOn<IPointerClickHandler>(target)) {
            handler->onPointerClick(e);
            delivered = true;
            break;
        }
    }
    if (delivered) {
        m_times = 0;
        // Active is asked again because the handler just called may have ended the guide. Running
        // the handler first also means whatever it opened is there before the next step looks for
        // its marker.
        if (Tutorial::Active) Tutorial::Active->DoNext();
        return;
    }
    // Counts taps in a row that reach no handler; a delivered one sets it back to zero. At the
    // limit MaxGuideId, which lies past the last step, makes Trigger end the guide, so the player
    // is not stuck behind the overlay.
    if (++m_times >= kDeadTapsToEnd) Tutorial::Trigger(GameConfigData::MaxGuideId);
}

void registerTutorialComponents() {
    using engine::ui::ComponentRegistry;
    ComponentRegistry::registerType<Tutorial>("Tutorial");
    ComponentRegistry::registerType<TutorialManager>("TutorialManager");
    ComponentRegistry::registerType<FingerEvent>("FingerEvent");
}
