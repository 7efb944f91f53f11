// The output's resolution in pixels, as the interface adapts to it (canvas scaler, the game's
// aspect components). The app sets it from the backend; tests set it to the phone they need.
#pragma once

namespace engine::ui {

class Screen {
public:
    static int width();
    static int height();
    static void setResolution(int width, int height);
    static float dpi();
    static void setDpi(float dpi);
};

}  // namespace engine::ui
