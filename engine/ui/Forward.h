// The engine's scene and interface types by name only, for headers that hold them by pointer: one
// list instead of a block of declarations in every panel header.
#pragma once

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace engine::ui {
class Button;
class Canvas;
class CanvasGroup;
class CanvasScaler;
class Graphic;
class Image;
class ListView;
class RectTransform;
class ScrollRect;
class Slider;
class SoundPlayer;
class Text;
class Toggle;
}  // namespace engine::ui
