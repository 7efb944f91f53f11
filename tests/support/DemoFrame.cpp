/*
 * Draws a fixed game screen from literal layout coordinates. The constructor looks every picture
 * up once and keeps its id or image, so draw() does no lookups and depends on just the cat count,
 * the elapsed time and whether the dialog is open. update() advances that time, from which draw()
 * works out both animations, and pointerDown() can close the dialog. Drawing runs from back to
 * front, so the order of the calls in draw() decides what covers what.
 */
#include "tests/support/DemoFrame.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace cats::app {

using namespace engine::render;

namespace {

constexpr int kColumns = 5;
// Five cells and four gaps are 5 * 176 + 4 * 8 = 912 wide, which leaves 84 on either side of 1080.
// Six rows reach from y 390 to 1486, inside the board picture at 350..1510.
constexpr float kCell = 176.0f, kGap = 8.0f, kBoardX = 84.0f, kBoardY = 390.0f;
constexpr Rect kDialog{140.0f, 700.0f, 800.0f, 520.0f};

// Runs from 0 at t = 0 to 1 at t = 1 but overshoots on the way, peaking at about 1.1 near t =
// 0.58. Past t = 1 the cubic keeps growing, so callers must cap t.
float easeOutBack(float t) {
    const float c1 = 1.70158f, c3 = c1 + 1.0f;
    const float u = t - 1.0f;
    return 1.0f + c3 * u * u * u + c1 * u * u;
}

TextStyle style(float size, Rgba color, HAlign h = HAlign::Center, float outline = 0.0f) {
    TextStyle s;
    s.size = size;
    s.color = color;
    s.hAlign = h;
    s.vAlign = VAlign::Middle;
    s.outline = outline;
    s.outlineColor = Rgba{90, 50, 20, 255};
    return s;
}

}  // namespace

// A null cache means the shared one. The cache is held by reference and some images by bare
// pointer, so a cache passed in must outlive this object. The count is clamped to the 30 cells: -3
// becomes 0 and 50 becomes 30.
DemoFrame::DemoFrame(int cats, TextureCache* cache)
    : cache_(cache ? *cache : TextureCache::instance()), cats_(std::clamp(cats, 0, 30)) {
    auto id = [&](const char* name, int w = 0, int h = 0) { return cache_.image(name, w, h)->id; };
    background_ = id("ui/main/background.svg");
    topbar_ = id("ui/main/topbar.svg");
    bottomBar_ = id("ui/main/bottom_bar.svg");
    boardImage_ = cache_.image("ui/main/board_bg.svg");
    cell_ = id("ui/main/board_cell.svg", 176, 176);
    badge_ = id("ui/main/level_badge.svg", 140, 140);
    counterImage_ = cache_.image("ui/main/counter_bg.svg");
    coin_ = id("ui/icons/coin.svg", 88, 88);
    diamond_ = id("ui/icons/diamond.svg", 88, 88);
    barBgImage_ = cache_.image("ui/common/progress_bg.svg");
    barFillImage_ = cache_.image("ui/common/progress_fill.svg");
    frameImage_ = cache_.image("ui/common/panel_frame.svg");
    ribbon_ = id("ui/common/title_ribbon.svg", 520, 119);
    greenImage_ = cache_.image("ui/common/button_green.svg");
    grayImage_ = cache_.image("ui/common/button_gray.svg");
    tipImage_ = cache_.image("ui/common/toptip_bg.svg");
    shop_ = id("ui/icons/shop.svg", 128, 128);
    task_ = id("ui/icons/task.svg", 128, 128);
    signin_ = id("ui/icons/signin.svg", 128, 128);
    settings_ = id("ui/icons/settings.svg", 128, 128);
    close_ = id("ui/common/button_close.svg", 80, 80);
    for (int i = 0; i < 8; ++i) {
        // The fixed "0" gives cat_01 to cat_08 and fits single digits only, so a tenth picture
        // would need other padding.
        const std::string name = "cats/cat_0" + std::to_string(i + 1) + ".svg";
        cat_[i] = cache_.image(name, 160, 160)->id;
    }
}

void DemoFrame::update(float dt) {
    time_ += dt;
}

Rect DemoFrame::okButton() const {
    // Gives x 580..860 and y 1070..1180. Both draw() and pointerDown() use it, so the picture and
    // the press area cannot drift apart.
    return {kDialog.x + 440.0f, kDialog.bottom() - 150.0f, 280.0f, 110.0f};
}

void DemoFrame::pointerDown(Point p) {
    // Nothing sets dialogOpen_ back to true. The cancel and close pictures do not react to a
    // press.
    if (dialogOpen_ && okButton().contains(p)) dialogOpen_ = false;
}

void DemoFrame::draw(DrawList& list) const {
    const Rgba cream{255, 248, 230, 255};
    const Rgba brown{110, 64, 30, 255};
    list.addRect({0, 0, kLayoutWidth, kLayoutHeight}, kWhite, background_);

    // Top bar: level badge, experience bar, gold and diamonds.
    list.addRect({0, 0, 1080, 230}, kWhite, topbar_);
    list.addRect({24, 50, 140, 140}, kWhite, badge_);
    list.addText("12", style(52, kWhite, HAlign::Center, 3), {24, 60, 140, 130});
    const Borders barBorders{20, 0, 20, 0};
    list.addNineSlice({180, 150, 300, 40}, *barBgImage_, barBorders);
    // The fill sits 4 units inside the bar, and 292 * 0.62 is about 181 wide, matching the 62% in
    // the label below; change the two together.
    list.addNineSlice({184, 154, 292 * 0.62f, 32}, *barFillImage_, Borders{16, 0, 16, 0});
    list.addText("Lv.12  62%", style(30, kWhite, HAlign::Center, 2), {180, 150, 300, 40});
    const Borders pill{32, 32, 32, 32};
    list.addNineSlice({540, 70, 250, 64}, *counterImage_, pill);
    // The coin covers the left end of the counter drawn before it and ends at x 598, which is why
    // the number's box starts at 590 and not at the counter's edge.
    list.addRect({510, 58, 88, 88}, kWhite, coin_);
    list.addText("1.25M", style(40, kWhite, HAlign::Center, 2), {590, 70, 190, 64});
    list.addNineSlice({830, 70, 220, 64}, *counterImage_, pill);
    list.addRect({800, 58, 88, 88}, kWhite, diamond_);
    list.addText("320", style(40, kWhite, HAlign::Center, 2), {880, 70, 160, 64});

    // The board, a cat on every cell up to the count, one of them wobbling.
    list.addNineSlice({54, 350, 972, 1160}, *boardImage_, Borders{56, 56, 56, 56});
    for (int i = 0; i < 30; ++i) {
        const float x = kBoardX + static_cast<float>(i % kColumns) * (kCell + kGap);
        const float y = kBoardY + static_cast<float>(i / kColumns) * (kCell + kGap);
        list.addRect({x, y, kCell, kCell}, kWhite, cell_);
        // Skips after the cell is drawn, so cells beyond the count still show as empty ones.
        if (i >= cats_) continue;
        // Cell 7 is column 2 of row 1, at x 452, y 574. It swings up to 12 either way about once a
        // second (2π / 6 s), and with 7 cats or fewer nothing wobbles.
        const float wobble = i == 7 ? 12.0f * std::sin(time_ * 6.0f) : 0.0f;
        // The pivot is near the bottom of the picture, so the cat rocks on its feet. At rest the
        // 160 square sits 8 in from the cell's sides and 12 below its top.
        list.addRotated({x + kCell / 2, y + kCell - 12}, 160, 160, wobble, {0.5f, 0.95f},
                        cat_[i % 8]);
    }

    // Bottom bar: the shop, the big buy button, tasks and more.
    list.addRect({0, 1660, 1080, 260}, kWhite, bottomBar_);
    list.addRect({30, 1720, 128, 128}, kWhite, shop_);
    list.addRect({170, 1720, 128, 128}, kWhite, task_);
    list.addNineSlice({330, 1710, 420, 150}, *greenImage_, Borders{40, 36, 40, 36});
    list.addText("购买 Buy", style(48, kWhite, HAlign::Center, 3), {330, 1710, 420, 140});
    list.addRect({780, 1720, 128, 128}, kWhite, signin_);
    list.addRect({922, 1720, 128, 128}, kWhite, settings_);

    if (dialogOpen_) {
        // The pop-up backdrop, then the dialog.
        list.addRect({0, 0, kLayoutWidth, kLayoutHeight}, Rgba{0, 0, 0, 150});
        list.addNineSlice(kDialog, *frameImage_, Borders{56, 56, 56, 56});
        list.addRect({kDialog.x + 140, kDialog.y - 50, 520, 119}, kWhite, ribbon_);
        list.addText("提示", style(52, kWhite, HAlign::Center, 3),
                     {kDialog.x + 140, kDialog.y - 42, 520, 90});
        list.addRect({kDialog.right() - 90, kDialog.y + 10, 80, 80}, kWhite, close_);
        TextStyle body = style(42, brown);
        // The lines have to fit a box 660 wide, and its end at y 1030 keeps the text clear of the
        // buttons at 1070.
        body.wrap = true;
        list.addText("金币不足，是否观看视频获得金币？\nNot enough gold. Watch a video for more?",
                     body, {kDialog.x + 70, kDialog.y + 110, kDialog.w - 140, 220});
        list.addNineSlice({kDialog.x + 80, kDialog.bottom() - 150, 280, 110}, *grayImage_,
                          Borders{40, 36, 40, 36}, kWhite, true);
        list.addText("取消", style(44, cream, HAlign::Center, 2),
                     {kDialog.x + 80, kDialog.bottom() - 150, 280, 100});
        const Rect ok = okButton();
        list.addNineSlice(ok, *greenImage_, Borders{40, 36, 40, 36});
        // A box 10 shorter than the button lifts the middle-aligned label by 5.
        list.addText("确定", style(44, kWhite, HAlign::Center, 2), {ok.x, ok.y, ok.w, ok.h - 10});
    }

    // The top tip slides down over 0.3 s and stays.
    const float t = std::min(time_ / 0.3f, 1.0f);
    // Starts at -100, where the 96 high tip is just off the screen, overshoots to about 296 and
    // settles at 260. Being drawn last, it lies above the dialog's backdrop and is not dimmed.
    const float tipY = -100.0f + 360.0f * easeOutBack(t);
    const Rect tip{190, tipY, 700, 96};
    list.addNineSlice(tip, *tipImage_, Borders{40, 40, 40, 40}, Rgba{255, 255, 255, 235});
    list.addText("每秒产出 +1,250 金币  Gold +1,250/s", style(36, kWhite), tip);
}

}  // namespace cats::app
