// Sections: characters, text and caret, editing, focus and template, drawing, life cycle.
#include "engine/ui/InputField.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/json/Utf8.h"
#include "engine/render/Text.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TemplateData.h"
#include "engine/ui/TextServices.h"

namespace engine::ui {

// ---- characters ---------------------------------------------------------------------------------

namespace {

// Edits a line of UTF-8 text with a caret, a selection and input-method composition. The caret and
// the anchor count characters, and byteAt turns them into byte offsets whenever the string is cut.
// An edit changes text_ first, then calls changed() to tell listeners, then refreshView() to bring
// the Text, the placeholder and the marks up to date. Composed characters stay out of text_ and
// are only merged in for display. This pointer names the one field that has the focus; focus(),
// blur() and onDestroy() keep it in step with the platform's text input.
InputField* current = nullptr;
constexpr double kBlinkSeconds = 0.5;

// The first `chars` characters of s.
std::string_view firstChars(std::string_view s, size_t chars) {
    // Steps over whole sequences, so a character is never split: two characters of "aéb" are three
    // bytes. The minimum of 1 keeps the loop moving if a sequence length of 0 is reported.
    size_t i = 0;
    for (size_t n = 0; n < chars && i < s.size(); ++n)
        i += std::max<size_t>(1, json::utf8SequenceLength(s, i));
    return s.substr(0, i);
}

// A field holds one line: line breaks and tabs given to it become nothing.
bool isLineBreak(char c) {
    return c == '\n' || c == '\r' || c == '\t';
}

// Where the characters of a text stand in its Text's rect, from the rect's left edge, at the
// size the text is drawn at (best fit may shrink it). One line: a field does not wrap.
class TextMeasure {
public:
    TextMeasure(const Text& t, std::string_view text) : text_(text) {
        box_ = ensureRect(t.gameObject()).size();
        render::TextLayout layout;
        // This first layout uses the real box just to learn the font size that best fit settles
        // on. That size is then fixed and best fit turned off; otherwise each shorter prefix would
        // be fitted anew and come out larger than it is drawn.
        fonts().layout(text, t.style(), box_.x, box_.y, layout);
        style_ = t.style();
        style_.bestFit = false;
        style_.wrap = false;
        if (layout.fontSize > 0) style_.size = layout.fontSize;
        // The room left beside the text. In a box 200 wide, a text of 120 starts at 0, 40 or 80
        // for left, centre or right. A text wider than its box gives a negative start unless it is
        // aligned left.
        const float free = box_.x - width(text.size());
        start_ = style_.hAlign == render::HAlign::Left     ? 0
                 : style_.hAlign == render::HAlign::Center ? free / 2
                                                           : free;
    }
    // Takes a byte offset, which must lie on a character boundary. Each call lays out the prefix
    // again, so its cost grows with the text.
    float x(size_t bytes) const { return start_ + width(bytes); }
    float size() const { return style_.size; }

private:
    static render::FontCache& fonts() { return render::FontCache::instance(); }
    float width(size_t bytes) const {
        render::TextLayout l;
        fonts().layout(text_.substr(0, bytes), style_, 0, 0, l);
        return l.width;
    }

    std::string_view text_;
    render::TextStyle style_;
    Point box_;
    float start_ = 0;
};

}  // namespace

// ---- text and caret -----------------------------------------------------------------------------

InputField* InputField::focused() {
    return current;
}

size_t InputField::length() const {
    return json::utf8Length(text_);
}

// Counts past the end give the size of the text, so the result can always be used as an offset
// into it.
size_t InputField::byteAt(size_t chars) const {
    return firstChars(text_, chars).size();
}

// Repairs first, so the limit counts well-formed characters, then drops line breaks and cuts to
// the limit. A limit of 0 means none. Listeners are called only when the value really differs, and
// by then the text and the caret are already in their final state.
void InputField::setText(std::string_view value) {
    std::string fixed = json::repairUtf8(value);
    std::erase_if(fixed, isLineBreak);
    if (limit_ > 0) fixed = std::string(firstChars(fixed, static_cast<size_t>(limit_)));
    composition_.clear();
    const bool differs = fixed != text_;
    text_ = std::move(fixed);
    caret_ = anchor_ = length();
    if (differs) changed();
    // Needed even for an equal value, because the caret moved and the composition was cleared.
    refreshView();
}

void InputField::setTextComponent(Text* t) {
    textView_ = Handle<Text>(t);
    refreshView();
}

void InputField::setPlaceholder(Text* t) {
    placeholder_ = Handle<Text>(t);
    refreshView();
}

void InputField::setCharacterLimit(int chars) {
    limit_ = std::max(0, chars);
    // setText does the cutting and the notification. Passing the field's own text is fine, since
    // it builds a new string before it replaces text_.
    if (limit_ > 0 && length() > static_cast<size_t>(limit_)) setText(text_);
}

// Clamps to the end of the text, so callers may ask for one step too far. Leaving the anchor
// behind is what makes or extends a selection. The blink restarts, so the caret is visible right
// after each move.
void InputField::moveCaret(size_t chars, bool extendSelection) {
    caret_ = std::min(chars, length());
    if (!extendSelection) anchor_ = caret_;
    blinkStart_ = gameObject().engine().time().unscaledTime();
    refreshView();
}

void InputField::selectAll() {
    anchor_ = 0;
    caret_ = length();
    refreshView();
}

// The caret may stand on either side of the anchor, hence the min and max.
std::string InputField::selectedText() const {
    const size_t a = byteAt(std::min(anchor_, caret_)), b = byteAt(std::max(anchor_, caret_));
    return text_.substr(a, b - a);
}

// Changes the text only and returns whether it did; callers have to follow with changed() and
// refreshView(), so that replacing a selection is reported as one edit.
bool InputField::eraseSelection() {
    if (anchor_ == caret_) return false;
    const size_t from = std::min(anchor_, caret_);
    const size_t a = byteAt(from), b = byteAt(std::max(anchor_, caret_));
    text_.erase(a, b - a);
    caret_ = anchor_ = from;
    return true;
}

// ---- editing ------------------------------------------------------------------------------------

void InputField::insertText(std::string_view utf8) {
    composition_.clear();
    std::string add = json::repairUtf8(utf8);
    std::erase_if(add, isLineBreak);
    // Goes before the room is counted, so the characters it frees can be used. With a limit of 5
    // and two of five characters selected, three remain and two may be inserted. Inserting nothing
    // over a selection still counts as an edit.
    bool edited = eraseSelection();
    if (limit_ > 0) {
        // The min keeps the unsigned difference at 0 when the text is already longer than the
        // limit.
        const size_t room = static_cast<size_t>(limit_) - std::min<size_t>(limit_, length());
        add = std::string(firstChars(add, room));
    }
    if (!add.empty()) {
        text_.insert(byteAt(caret_), add);
        caret_ = anchor_ = caret_ + json::utf8Length(add);
        edited = true;
    }
    if (edited) changed();
    blinkStart_ = gameObject().engine().time().unscaledTime();
    refreshView();
}

// Replaces the whole composition each time, and an empty string ends it. The value is untouched,
// so no change is reported until insertText delivers the result.
void InputField::setComposition(std::string_view utf8) {
    composition_ = json::repairUtf8(utf8);
    refreshView();
}

// Returns true when the field has used up the key, even if nothing changed, and false to leave it
// to the caller.
bool InputField::handleKey(int key, int mods) {
    // While the input method composes, it owns the editing keys.
    if (!composition_.empty()) return false;
    const bool shift = (mods & KMOD_SHIFT) != 0;
    // The GUI key counts as Ctrl, so Command shortcuts work on macOS as well.
    const bool ctrl = (mods & (KMOD_CTRL | KMOD_GUI)) != 0;
    const size_t n = length();
    switch (key) {
        case SDLK_LEFT:
            // With a selection and no Shift, the arrow only drops the selection and puts the caret
            // at its left edge. Otherwise it goes one character back, stopping at 0 because the
            // unsigned count would wrap.
            if (!shift && caret_ != anchor_)
                moveCaret(std::min(caret_, anchor_), false);
            else
                moveCaret(caret_ > 0 ? caret_ - 1 : 0, shift);
            return true;
        case SDLK_RIGHT:
            if (!shift && caret_ != anchor_)
                moveCaret(std::max(caret_, anchor_), false);
            else
                moveCaret(caret_ + 1, shift);
            return true;
        case SDLK_HOME:
            moveCaret(0, shift);
            return true;
        case SDLK_END:
            moveCaret(n, shift);
            return true;
        case SDLK_BACKSPACE:
            // A selection is removed as a whole, without a further character. Otherwise the
            // character before the caret goes with all its bytes, so one press removes a two-byte
            // "é". At the start of the text the key is used up without a change event.
            if (!eraseSelection()) {
                if (caret_ == 0) return true;
                const size_t a = byteAt(caret_ - 1), b = byteAt(caret_);
                text_.erase(a, b - a);
                caret_ = anchor_ = caret_ - 1;
            }
            changed();
            refreshView();
            return true;
        case SDLK_DELETE:
            // Like Backspace, but it takes the character after the caret, so the caret keeps its
            // position.
            if (!eraseSelection()) {
                if (caret_ >= n) return true;
                const size_t a = byteAt(caret_), b = byteAt(caret_ + 1);
                text_.erase(a, b - a);
            }
            changed();
            refreshView();
            return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // Reports the text without taking the focus away, so editing can go on.
            onEndEdit_.invoke(text_);
            return true;
        default:
            break;
    }
    // Plain letters are not used here; typed text comes in through insertText.
    if (!ctrl) return false;
    switch (key) {
        case SDLK_a:
            selectAll();
            return true;
        case SDLK_c:
        case SDLK_x:
            // Without a selection the clipboard is left as it is.
            if (caret_ == anchor_) return true;
            TextServices::setClipboardText(selectedText());
            if (key == SDLK_x) {
                eraseSelection();
                changed();
                refreshView();
            }
            return true;
        case SDLK_v:
            // Pasted text goes the same way as typed text, so line breaks are dropped and the
            // character limit holds.
            insertText(TextServices::clipboardText());
            return true;
        default:
            return false;
    }
}

// ---- focus and template -------------------------------------------------------------------------

void InputField::focus() {
    if (current == this) return;
    // The old field is blurred first, so its end-of-edit event fires and its text input stops
    // before a new one starts. The other way round, its stop call would end the input of this
    // field.
    if (current) current->blur();
    current = this;
    blinkStart_ = gameObject().engine().time().unscaledTime();
    const Rect r = ensureRect(gameObject()).worldBounds();
    TextServices::startTextInput(r.x, r.y, r.w, r.h);
    refreshView();
}

void InputField::blur() {
    if (current != this) return;
    // Cleared before anything else, so that refreshView draws the field without the caret, and a
    // listener that calls blur() again finds nothing to do. The listener runs last, when the field
    // is in its final state.
    current = nullptr;
    composition_.clear();
    TextServices::stopTextInput();
    refreshView();
    onEndEdit_.invoke(text_);
}

void InputField::onPointerClick(PointerEventData& e) {
    focus();
    if (!composition_.empty()) return;  // the input method owns the caret while it composes
    Text* t = textView_.get();
    if (!t) {
        moveCaret(length(), false);
        return;
    }
    // The caret goes to the character boundary nearest the tap.
    RectTransform& box = ensureRect(t->gameObject());
    // worldToLocal counts from the pivot; subtracting the rect's left edge gives the distance that
    // TextMeasure::x uses.
    const float tap = box.worldToLocal(e.position).x - box.rect().x;
    // Measures the value and not the shown string, which may contain the "|" that stands in for
    // the caret.
    const TextMeasure m(*t, text_);
    size_t best = 0;
    float bestDistance = std::abs(m.x(0) - tap);
    // Tries every boundary, including the one after the last character. With boundaries at 0, 10
    // and 20, a tap at 14 is 14, 4 and 6 away, so the caret goes to 1. On a tie the earlier one
    // wins.
    for (size_t i = 1, n = length(); i <= n; ++i) {
        const float d = std::abs(m.x(byteAt(i)) - tap);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    moveCaret(best, false);
}

// Sets the starting value without a change event. The linked objects are looked up in deferred
// steps, and a link with no path stays unset, which the drawing code allows for.
void InputField::readTemplate(const nlohmann::json& j, InstantiateContext& ctx) {
    limit_ = std::max(0, jsonInt(j, "characterLimit", 0));
    text_ = json::repairUtf8(jsonString(j, "text"));
    caret_ = anchor_ = length();
    Handle<InputField> self(this);
    for (const char* key : {"textComponent", "placeholder", "caret", "selection", "composition"}) {
        const std::string path = jsonString(j, key);
        if (path.empty()) continue;
        const std::string_view k = key;
        // The step runs later, so it holds a handle that shows whether the field still exists, and
        // its own copy of the path. key and k point at string literals, which outlive the loop;
        // ctx is held by reference and must still be there when the step runs.
        ctx.defer([&ctx, self, path, key, k] {
            InputField* f = self.get();
            GameObject* go = ctx.require(path, key);
            if (!f || !go) return;
            if (k == "textComponent")
                f->textView_ = Handle<Text>(go->getComponent<Text>());
            else if (k == "placeholder")
                f->placeholder_ = Handle<Text>(go->getComponent<Text>());
            else if (k == "caret")
                f->caretMark_ = Handle<GameObject>(go);
            else if (k == "selection")
                f->selectionMark_ = Handle<GameObject>(go);
            else
                f->compositionMark_ = Handle<GameObject>(go);
            f->refreshView();
        });
    }
}

// ---- drawing ------------------------------------------------------------------------------------

bool InputField::caretBlinkOn() const {
    const double since = gameObject().engine().time().unscaledTime() - blinkStart_;
    // On for the first half of each one-second period: 1.2 seconds after the start leaves 0.2,
    // which is on, and 0.7 is off. The max treats a start later than the clock as zero.
    return std::fmod(std::max(0.0, since), 2 * kBlinkSeconds) < kBlinkSeconds;
}

std::string InputField::shownText() const {
    if (!isFocused()) return text_;
    const size_t at = byteAt(caret_);
    // The composition is shown at the caret: with "abc", the caret at 1 and "x" being composed,
    // the field shows "axbc".
    std::string out = text_.substr(0, at) + composition_;
    // Without a caret mark the caret is a character; it hides while a selection or a
    // composition shows where the typing goes.
    if (!caretMark_.get() && composition_.empty() && anchor_ == caret_ && caretBlinkOn())
        out += "|";
    out += text_.substr(at);
    return out;
}

void InputField::refreshView() {
    // Recorded on each refresh, so update() can tell when the blink has changed since.
    caretDrawnOn_ = caretBlinkOn();
    if (Text* t = textView_.get()) {
        std::string shown = shownText();
        // Text and active state are written only when they differ, so a refresh without a visible
        // change leaves those objects alone.
        if (t->text() != shown) t->setText(std::move(shown));
    }
    if (Text* p = placeholder_.get()) {
        // The placeholder also gives way to a composition, though the value itself is still empty.
        const bool empty = text_.empty() && composition_.empty();
        if (p->gameObject().activeSelf() != empty) p->gameObject().setActive(empty);
    }
    placeMarks();
}

// The marks sit in the value Text's rect, from the left edge of the characters they cover to the
// right, measured at the size the text is drawn at (best fit may shrink it).
void InputField::placeMarks() {
    GameObject* caret = caretMark_.get();
    GameObject* sel = selectionMark_.get();
    GameObject* comp = compositionMark_.get();
    Text* t = textView_.get();
    const bool editing = t && isFocused();
    const bool showCaret = caret && editing && composition_.empty() && caretBlinkOn();
    const bool showSel = sel && editing && anchor_ != caret_ && composition_.empty();
    const bool showComp = comp && editing && !composition_.empty();
    // Marks that are not wanted are hidden here, also when the field has no Text or has lost the
    // focus, so this has to come before the early return.
    for (auto [mark, on] : {std::pair{caret, showCaret}, {sel, showSel}, {comp, showComp}})
        if (mark && mark->activeSelf() != on) mark->setActive(on);
    // Skips the measuring when no mark shows. Past this point the Text is known to exist, since
    // each of the three flags requires it.
    if (!showCaret && !showSel && !showComp) return;

    const std::string shown = t->text();  // the value with the composition at the caret
    const TextMeasure m(*t, shown);
    auto place = [&](GameObject* mark, size_t fromByte, size_t toByte, float height, float y) {
        const float x0 = m.x(fromByte);
        // The minimum width keeps the caret visible, as its range is empty. An empty range is also
        // shifted by half of that width: a caret at 40 covers 38.5 to 41.5.
        const float w = std::max(3.0f, m.x(toByte) - x0);
        RectTransform& r = ensureRect(*mark);
        r.setAnchors({0, 0.5f}, {0, 0.5f});
        r.setPivot({0, 0.5f});
        r.setSizeDelta({w, height});
        r.setAnchoredPosition({x0 - (toByte == fromByte ? 1.5f : 0.0f), y});
    };
    // These offsets into the value also fit the shown string. A selection is marked only while
    // nothing is composed, and a composition begins exactly at the caret.
    const size_t at = byteAt(caret_);
    if (showCaret) place(caret, at, at, m.size() * 1.1f, 0);
    if (showComp) place(comp, at, at + composition_.size(), 4, m.size() * 0.6f);
    if (showSel)
        place(sel, byteAt(std::min(anchor_, caret_)), byteAt(std::max(anchor_, caret_)),
              m.size() * 1.2f, 0);
}

// ---- life cycle ---------------------------------------------------------------------------------

void InputField::changed() {
    onValueChanged_.invoke(text_);
}

void InputField::update() {
    // Only a blink redraws between edits, so a field left alone costs a comparison a frame.
    if (isFocused() && caretBlinkOn() != caretDrawnOn_) refreshView();
}

// Only the focused field reacts, and it ends its edit in the normal way, event included.
void InputField::onDisable() {
    blur();
}

// Leaves no pointer to a destroyed field in current. Unlike blur(), it calls no listeners and
// touches no view.
void InputField::onDestroy() {
    if (current == this) {
        current = nullptr;
        TextServices::stopTextInput();
    }
}

}  // namespace engine::ui
