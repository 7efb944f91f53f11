// A top tip: a short message that rises near the top of the screen, stays a second and rises
// further while it fades out; 2 s in all. Tips come from GlobalUI's pool and go back to it.
// The bubble grows with its text (a long tip wraps onto more lines instead of spilling out), and
// a new tip pushes the ones still showing up by its height, so queued tips never sit on one spot.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Template.h"

namespace engine::ui {
class CanvasGroup;
class Text;
}  // namespace engine::ui

class TopTips : public engine::Behaviour, public engine::ui::IBindable {
public:
    static constexpr float kRise = 200.0f;
    static constexpr float kMoveSeconds = 0.5f;
    static constexpr float kHoldSeconds = 1.0f;
    static constexpr float kMinHeight = 104.0f;  // one line
    static constexpr float kPadding = 22.0f;     // above and below the text
    static constexpr float kGap = 14.0f;         // between stacked tips

    static void ShowTopTips(const std::string& text);
    // The language text, or the id's number when the table has no such row.
    static void ShowTopTips(int32_t id);

    // Puts the tip at its start and plays it from the beginning with this text.
    void startTip(const std::string& text);
    // The same message again while this one shows: it stays where it is, fully shown, for a
    // whole showing more (no second bubble over the first).
    void renew();
    const std::string& text() const;
    bool playing() const { return _tween.valid() && _tween.isPlaying(); }
    float height() const { return height_; }
    // How far a newer tip has pushed this one up.
    float stackOffset() const { return stackTarget_; }

    void describeRefs(engine::ui::RefBinder& b) override;

    engine::ui::Text* m_TextLabel = nullptr;

private:
    friend class GlobalUI;
    // Once per pooled copy: start place, fading group and the kept sequence.
    void build(engine::Vec3 position, float rotation);

    engine::Tween _tween;
    engine::ui::CanvasGroup* group_ = nullptr;
    engine::Vec3 startPos_{};
    float startRot_ = 0;
    float height_ = kMinHeight;
    float stackTarget_ = 0;  // where the push is heading
    float stackShown_ = 0;   // where it is drawn (eases towards the target)
    bool renewed_ = false;   // playing again from a renewal: already risen, no fade in
};
