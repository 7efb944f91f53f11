#include "engine/ui/TextServices.h"

#include <SDL.h>

namespace engine::ui {

namespace {

std::string& memoryClipboard() {
    static std::string text;
    return text;
}

bool active = false;

// SDL's clipboard and text input need its video subsystem, which only a window starts.
bool haveWindow() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

}  // namespace

void TextServices::setClipboardText(std::string_view text) {
    memoryClipboard() = std::string(text);
    if (haveWindow()) SDL_SetClipboardText(memoryClipboard().c_str());
}

std::string TextServices::clipboardText() {
    if (!haveWindow()) return memoryClipboard();
    char* raw = SDL_GetClipboardText();
    std::string text = raw ? raw : "";
    SDL_free(raw);
    return text;
}

void TextServices::startTextInput(float x, float y, float w, float h) {
    active = true;
    if (!haveWindow()) return;
    // The input method places its candidate window next to this rect. Layout units are close
    // enough to window points for that purpose.
    SDL_Rect r{static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
    SDL_SetTextInputRect(&r);
    SDL_StartTextInput();
}

void TextServices::stopTextInput() {
    active = false;
    if (haveWindow()) SDL_StopTextInput();
}

bool TextServices::textInputActive() {
    return active;
}

}  // namespace engine::ui
