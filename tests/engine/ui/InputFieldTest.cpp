// Tests engine/ui/InputField.h (and TextServices.h headless): editing by keys and text in
// characters, the input method's composition, the limit, the clipboard, and focus by pointer
// through UiSystem::handleInput as the window delivers it.
#include "engine/ui/InputField.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Backend.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextServices.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

using engine::render::InputEvent;
using engine::ui::InputField;

// Both boxes are 120 tall and their positions are 600 apart vertically, so a press at the centre
// of one cannot land on the other. The field names no caret object here, and its limit of 6
// applies unless a test changes it.
constexpr const char* kForm = R"({
  "name": "Root", "components": [{"type": "Canvas"}],
  "children": [
    {"name": "Field", "rect": {"size": [600, 120], "pos": [0, -300]},
     "components": [{"type": "Image"},
                    {"type": "InputField", "textComponent": "Field/Text",
                     "placeholder": "Field/Placeholder", "characterLimit": 6}],
     "children": [{"name": "Text", "components": [{"type": "Text"}]},
                  {"name": "Placeholder", "components": [{"type": "Text", "text": "Name"}]}]},
    {"name": "Elsewhere", "rect": {"size": [600, 120], "pos": [0, 300]},
     "components": [{"type": "Image"}]}]})";

// Holds one form and its field for each test, plus helpers that build input events and send them
// through ui().handleInput, so routing to the focused field is tested along with the editing
// itself.
class InputFieldTest : public uitest::UiTest {
protected:
    // Each ASSERT stops the setup, and gtest then skips the test body, so tests may use root and
    // field without checking them for null. The lookup must come after make, which builds the tree
    // that find searches.
    void SetUp() override {
        root = make(kForm);
        ASSERT_TRUE(root);
        field = find(root, "Field")->getComponent<InputField>();
        ASSERT_TRUE(field);
        frame();
    }
    // Sends only the key going down, with no matching release: one call is one edit step.
    void key(int k, int mods = 0) {
        InputEvent e;
        e.type = InputEvent::Type::Key;
        e.key = k;
        e.mods = mods;
        e.down = true;
        ui().handleInput(e);
    }
    // The default type delivers committed text; passing TextEditing delivers the same string as an
    // unfinished composition instead.
    void text(const std::string& t, InputEvent::Type type = InputEvent::Type::TextInput) {
        InputEvent e;
        e.type = type;
        e.text = t;
        ui().handleInput(e);
    }
    // Sends down and then up at the same point, which makes a click with no drag between the two.
    void press(engine::GameObject* go) {
        for (auto type : {InputEvent::Type::PointerDown, InputEvent::Type::PointerUp}) {
            InputEvent e;
            e.type = type;
            e.pos = centre(go);
            ui().handleInput(e);
        }
    }

    engine::GameObject* root = nullptr;
    InputField* field = nullptr;
};

// Follows focus through its whole life: nothing focused, gained by a click, lost by a press
// elsewhere, and lost again when the form is deactivated.
TEST_F(InputFieldTest, AClickFocusesAndStartsTextInputAPressElsewhereEndsIt) {
    EXPECT_FALSE(field->isFocused());
    text("lost");  // nothing focused: typed text goes nowhere
    EXPECT_EQ(field->text(), "");

    press(find(root, "Field"));
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(engine::ui::TextServices::textInputActive());
    text("Tom");
    EXPECT_EQ(field->text(), "Tom");
    EXPECT_FALSE(find(root, "Field/Placeholder")->activeSelf());

    // Comparing the whole vector checks the number of calls as well as the text: a second
    // notification for the same blur would fail. The comparison comes before the later focus(), so
    // that round is not counted.
    std::vector<std::string> ended;
    field->onEndEdit().addListener([&](const std::string& t) { ended.push_back(t); });
    press(find(root, "Elsewhere"));
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(engine::ui::TextServices::textInputActive());
    EXPECT_EQ(ended, std::vector<std::string>{"Tom"});
    text("x");
    EXPECT_EQ(field->text(), "Tom");
    // The label has to show the bare text once focus is gone, with no caret mark left in it.
    EXPECT_EQ(find(root, "Field/Text")->getComponent<engine::ui::Text>()->text(), "Tom");

    // A field that goes away while focused gives the keyboard back.
    field->focus();
    // It is the root that is deactivated, not the field's own object, so the field must also
    // notice when an ancestor goes away.
    root->setActive(false);
    EXPECT_FALSE(engine::ui::TextServices::textInputActive());
    EXPECT_EQ(InputField::focused(), nullptr);
}

// Carets and deletions are counted in characters. "猫咪ab" is 8 bytes in UTF-8 (3 + 3 + 1 + 1) but 4
// characters, so a byte count would give caret 8 after typing and could split a character on
// backspace.
TEST_F(InputFieldTest, KeysEditByCharactersNotBytes) {
    field->setCharacterLimit(0);
    field->focus();
    // The steps form one running session: each starts from the text and caret the previous one
    // left, so inserting or reordering a row changes what the later rows must expect.
    struct Step {
        const char* what;
        int key;  // 0: type `typed`
        int mods;
        const char* typed;
        const char* want;
        size_t caret;
    };
    // Backspace at caret 2 removes 咪 and moves the caret to 1, while delete then removes "a" and
    // leaves it at 1. Further down, two shift+lefts take the caret from 3 to 1 and select "猫b";
    // typing "c" replaces both characters and leaves the caret after it, at 2.
    const Step steps[] = {
        {"type", 0, 0, "猫咪ab", "猫咪ab", 4},
        {"left twice", SDLK_LEFT, 0, "", "猫咪ab", 3},
        {"", SDLK_LEFT, 0, "", "猫咪ab", 2},
        {"backspace takes a whole character", SDLK_BACKSPACE, 0, "", "猫ab", 1},
        {"delete takes the next", SDLK_DELETE, 0, "", "猫b", 1},
        {"home", SDLK_HOME, 0, "", "猫b", 0},
        {"backspace at the start", SDLK_BACKSPACE, 0, "", "猫b", 0},
        {"insert at the caret", 0, 0, "小", "小猫b", 1},
        {"end", SDLK_END, 0, "", "小猫b", 3},
        {"delete at the end", SDLK_DELETE, 0, "", "小猫b", 3},
        {"shift+left selects", SDLK_LEFT, KMOD_SHIFT, "", "小猫b", 2},
        {"", SDLK_LEFT, KMOD_SHIFT, "", "小猫b", 1},
        {"typing replaces the selection", 0, 0, "c", "小c", 2},
        {"shift+home then backspace clears", SDLK_HOME, KMOD_SHIFT, "", "小c", 0},
        {"", SDLK_BACKSPACE, 0, "", "", 0},
    };
    for (const Step& s : steps) {
        if (s.key)
            key(s.key, s.mods);
        else
            text(s.typed);
        // The text and the caret are both checked after every step, since an edit can give the
        // right text and still leave the caret in the wrong place.
        EXPECT_EQ(field->text(), s.want) << s.what;
        EXPECT_EQ(field->caret(), s.caret) << s.what;
    }
}

// Typed text and setText are both held to the limit, and a cut falls between characters, never
// inside the bytes of one.
TEST_F(InputFieldTest, TheLimitCountsCharactersAndCutsPastesAndCompositionsWhole) {
    field->focus();
    text("名字名字名字名字");  // 8 characters into a field of 6
    EXPECT_EQ(field->text(), "名字名字名字");
    EXPECT_EQ(field->length(), 6u);
    // Backspace brings the count from 6 to 5, so of "ab" only the "a" is taken; the part that fits
    // is kept rather than the whole input refused.
    key(SDLK_BACKSPACE);
    text("ab");  // one more fits
    EXPECT_EQ(field->text(), "名字名字名a");
    field->setText("\xFF\xFEok");  // bytes that are no UTF-8 become replacement characters
    EXPECT_EQ(field->text(), "\xEF\xBF\xBD\xEF\xBF\xBDok");
    // The newline is dropped before the limit is applied: "linebreak" cut to 6 is "linebr".
    // Cutting first would have kept "line\nb" and left only "lineb".
    field->setText("line\nbreak");  // one line, cut at the limit
    EXPECT_EQ(field->text(), "linebr");
}

// Until it is committed, a composition lives beside the text: text() stays "a" while shownText()
// already includes "ming".
TEST_F(InputFieldTest, ACompositionShowsAtTheCaretUntilTheInputMethodCommitsIt) {
    field->focus();
    text("a");
    text("ming", InputEvent::Type::TextEditing);
    EXPECT_EQ(field->text(), "a");
    EXPECT_EQ(field->composition(), "ming");
    EXPECT_EQ(field->shownText(), "aming");  // no caret mark inside a composition
    key(SDLK_BACKSPACE);                     // the input method's key while it composes
    EXPECT_EQ(field->text(), "a");
    // The committed string goes in at the caret, after "a", and takes the place of "ming" rather
    // than following it.
    text("名字");  // picked: the committed text arrives, the composition ends
    EXPECT_EQ(field->text(), "a名字");
    EXPECT_EQ(field->composition(), "");
    EXPECT_FALSE(find(root, "Field/Placeholder")->activeSelf());
}

// The steps share one selection and one clipboard, so their order matters. Copying must leave the
// selection in place, because the shift+left that follows works on it.
TEST_F(InputFieldTest, CopyCutAndPasteGoThroughTheClipboard) {
    field->focus();
    text("abc");
    key(SDLK_a, KMOD_CTRL);
    key(SDLK_c, KMOD_CTRL);
    EXPECT_EQ(engine::ui::TextServices::clipboardText(), "abc");
    // Select all leaves the caret at 3 with the other end of the selection at 0, so one step left
    // gives the range 0 to 2; the cut then leaves "c".
    key(SDLK_LEFT, KMOD_SHIFT);  // shrinks the selection to "ab"
    key(SDLK_x, KMOD_CTRL);
    EXPECT_EQ(field->text(), "c");
    EXPECT_EQ(engine::ui::TextServices::clipboardText(), "ab");
    // Pasted text is cleaned like text from setText: the newline goes and the bad byte becomes one
    // replacement character. The result has 5 characters, so the limit of 6 does not cut it.
    engine::ui::TextServices::setClipboardText("xy\nz\xFF");  // one line, repaired
    key(SDLK_END);
    key(SDLK_v, KMOD_CTRL);
    EXPECT_EQ(field->text(), "cxyz\xEF\xBF\xBD");
}

// Here the caret, selection and composition are separate objects, inactive at first. They are
// children of the text, which is aligned left, so their x positions can be compared with one
// another and grow along the line.
constexpr const char* kMarkedForm = R"({
  "name": "Root", "components": [{"type": "Canvas"}],
  "children": [
    {"name": "Field", "rect": {"size": [600, 120]},
     "components": [{"type": "Image"},
                    {"type": "InputField", "textComponent": "Field/Text",
                     "caret": "Field/Text/Caret", "selection": "Field/Text/Selection",
                     "composition": "Field/Text/Composition"}],
     "children": [{"name": "Text", "rect": {"stretch": true},
                   "components": [{"type": "Text", "fontSize": 40, "alignment": "MiddleLeft"}],
                   "children": [{"name": "Caret", "active": false, "components": [{"type": "Image"}]},
                                {"name": "Selection", "active": false, "components": [{"type": "Image"}]},
                                {"name": "Composition", "active": false,
                                 "components": [{"type": "Image"}]}]}]}]})";

// Works on a second form, so f is used throughout and not the fixture's field. Most checks compare
// marks with each other instead of fixed pixel values, which keeps them independent of the font's
// exact character width.
TEST_F(InputFieldTest, MarksShowTheCaretTheSelectionAndTheCompositionWhereTheCharactersAre) {
    engine::GameObject* form = make(kMarkedForm);
    ASSERT_TRUE(form);
    auto* f = find(form, "Field")->getComponent<InputField>();
    auto mark = [&](const char* name) {
        return find(form, (std::string("Field/Text/") + name).c_str());
    };
    auto left = [&](const char* name) {
        return engine::ui::ensureRect(*mark(name)).anchoredPosition().x;
    };
    f->focus();
    f->insertText("猫猫猫");
    frame();
    // A caret mark replaces the "|" in the text.
    EXPECT_EQ(find(form, "Field/Text")->getComponent<engine::ui::Text>()->text(), "猫猫猫");
    EXPECT_TRUE(mark("Caret")->activeSelf());
    // The caret's x after three characters; the later checks measure against this value.
    const float end = left("Caret");
    f->moveCaret(1, false);
    EXPECT_LT(left("Caret"), end);
    EXPECT_GT(left("Caret"), 0);

    // Extends from caret 1 to 3, so the selection covers characters two and three. No frame() runs
    // in between: the marks have to follow the call at once.
    f->moveCaret(3, true);  // the last two characters
    EXPECT_TRUE(mark("Selection")->activeSelf());
    const float width = engine::ui::ensureRect(*mark("Selection")).sizeDelta().x;
    EXPECT_NEAR(left("Selection") + width, end + 1.5f, 2.0f);  // to the end of the text
    // All three characters are the same glyph. If one is w wide, the selection starts at w and
    // spans 2w, hence the factor of two.
    EXPECT_NEAR(width, 2 * left("Selection"), 4.0f);           // two characters of three

    // Moving without extending drops the selection and puts the caret back at the end, which is
    // where the composition mark must then begin.
    f->moveCaret(3, false);
    f->setComposition("ma");
    EXPECT_TRUE(mark("Composition")->activeSelf());
    EXPECT_FALSE(mark("Selection")->activeSelf());
    EXPECT_FALSE(mark("Caret")->activeSelf());
    EXPECT_NEAR(left("Composition"), end + 1.5f, 2.0f);  // under the text after the caret
    // Committing ends the composition and makes the text four characters long, the count the taps
    // below rely on.
    f->insertText("妈");
    EXPECT_FALSE(mark("Composition")->activeSelf());
    f->blur();
    EXPECT_FALSE(mark("Caret")->activeSelf());

    // A tap puts the caret at the nearest character boundary.
    const engine::ui::Rect box = engine::ui::ensureRect(*find(form, "Field/Text")).worldBounds();
    const float y = box.y + box.h / 2;
    // The list is built before the first tap, so left("Caret") is still the end of the fourth
    // character even though the taps then move the caret. A tap in the empty space right of the
    // text also gives 4, and end / 3 is the width of one character, so 2 beyond it is nearest to
    // boundary 1.
    for (auto [x, want] : {std::pair{box.x + 2, size_t{0}},
                           {box.x + left("Caret"), size_t{4}},
                           {box.x + box.w - 10, size_t{4}},
                           {box.x + end / 3 + 2, size_t{1}}}) {
        events().pointerDown({x, y});
        events().pointerUp({x, y});
        EXPECT_TRUE(f->isFocused());
        EXPECT_EQ(f->caret(), want) << x - box.x;
    }
}

}  // namespace
