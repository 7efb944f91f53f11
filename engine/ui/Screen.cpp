/*
 * Holds one process-wide resolution and density; sizes of zero or less become 1, so readers can
 * divide by width or height.
 */
#include "engine/ui/Screen.h"

namespace engine::ui {
namespace {
int gWidth = 1080;
int gHeight = 1920;
float gDpi = 160.0f;
}  // namespace

int Screen::width() {
    return gWidth;
}
int Screen::height() {
    return gHeight;
}
void Screen::setResolution(int w, int h) {
    gWidth = w > 0 ? w : 1;
    gHeight = h > 0 ? h : 1;
}
float Screen::dpi() {
    return gDpi;
}
void Screen::setDpi(float d) {
    gDpi = d;
}

}  // namespace engine::ui
