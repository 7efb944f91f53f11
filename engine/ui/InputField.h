// A one-line text field: typed and pasted text, the input method's composition (shown at the
// caret until the player picks the characters), a caret and a selection moved by the arrows,
// Home and End (Shift extends the selection), Backspace and Delete, and a limit counted in
// characters, not bytes. A tap focuses it, puts the caret at the nearest character and asks the
// platform for text input (the on-screen keyboard where there is one); a press anywhere else, or
// the field going away, ends it. The field draws through two Text children: the value and a
// placeholder shown while it is empty; optional marks show the caret (a thin bar; without one a "|"
// blinks in the text), the selection (a box over the selected characters) and the composition (a
// line under it). Template keys: "textComponent", "placeholder", "caret", "selection" and
// "composition" (paths; the marks are placed in the value Text's rect), "characterLimit" (0: none),
// "text".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Signal.h"
#include "engine/ui/Template.h"

namespace engine::ui {

class Text;

class InputField : public Behaviour, public IPointerClickHandler, public ITemplateReadable {
public:
    // The field that takes key and text events now, or null.
    static InputField* focused();

    const std::string& text() const { return text_; }
    // Ill-formed UTF-8 is repaired and the text cut at the limit; the caret goes to the end.
    void setText(std::string_view value);
    int characterLimit() const { return limit_; }
    void setCharacterLimit(int chars);
    size_t length() const;  // in characters

    // Caret and selection, in characters. The selection runs between the anchor and the caret.
    size_t caret() const { return caret_; }
    size_t selectionAnchor() const { return anchor_; }
    void moveCaret(size_t chars, bool extendSelection);
    void selectAll();
    std::string selectedText() const;
    const std::string& composition() const { return composition_; }

    void setTextComponent(Text* t);
    void setPlaceholder(Text* t);

    void focus();
    void blur();
    bool isFocused() const { return focused() == this; }

    // What the platform delivers to the focused field. insertText replaces the selection (and
    // ends any composition); text past the limit is dropped whole characters at a time.
    void insertText(std::string_view utf8);
    void setComposition(std::string_view utf8);
    // An SDL key code with its modifiers (SDL's KMOD_ bits); true when the field used it.
    bool handleKey(int key, int mods);

    Signal<const std::string&>& onValueChanged() { return onValueChanged_; }
    // Enter, or the focus leaving.
    Signal<const std::string&>& onEndEdit() { return onEndEdit_; }

    void onPointerClick(PointerEventData& e) override;
    void readTemplate(const nlohmann::json& props, InstantiateContext& ctx) override;

    // What the value Text shows now (value, composition and caret): for tests and drawing.
    std::string shownText() const;

protected:
    void update() override;
    void onDisable() override;
    void onDestroy() override;

private:
    size_t byteAt(size_t chars) const;
    bool caretBlinkOn() const;
    bool eraseSelection();
    void changed();
    void refreshView();
    void placeMarks();

    std::string text_;
    std::string composition_;
    size_t caret_ = 0;
    size_t anchor_ = 0;
    int limit_ = 0;
    double blinkStart_ = 0;
    bool caretDrawnOn_ = false;
    Handle<Text> textView_;
    Handle<Text> placeholder_;
    Handle<GameObject> caretMark_;
    Handle<GameObject> selectionMark_;
    Handle<GameObject> compositionMark_;
    Signal<const std::string&> onValueChanged_;
    Signal<const std::string&> onEndEdit_;
};

}  // namespace engine::ui
