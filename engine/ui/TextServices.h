// The platform's text services a text field needs: the clipboard and the text-input mode that
// brings up the on-screen keyboard and the input method. With a window they are SDL's; without
// one (headless runs, tests) the clipboard is kept in memory and the mode is only remembered,
// so a test can read what a copy button put there and whether a field asked for the keyboard.
#pragma once

#include <string>
#include <string_view>

namespace engine::ui {

class TextServices {
public:
    static void setClipboardText(std::string_view text);
    static std::string clipboardText();

    // Starts text input (on-screen keyboard, input method) for a field at this layout rect.
    static void startTextInput(float x, float y, float w, float h);
    static void stopTextInput();
    static bool textInputActive();
};

}  // namespace engine::ui
