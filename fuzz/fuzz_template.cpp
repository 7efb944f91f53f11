// Interface templates as a downloaded package brings them: parsing, instantiating, a few frames
// of the engine, the draw list and a small software frame never crash or reach undefined
// behaviour, whatever numbers, sizes and nesting the file holds. A file the reader refuses must
// say why.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/render/AssetSource.h"
#include "engine/render/Backend.h"
#include "engine/render/DrawList.h"
#include "engine/time/Clock.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Template.h"
#include "engine/ui/UiSystem.h"

namespace {

// No content: every picture is the placeholder, so no file is read per input.
class NoAssets final : public engine::render::IAssetSource {
public:
    bool read(std::string_view, std::vector<uint8_t>&) const override { return false; }
};

void setUp() {
    static NoAssets assets;
    engine::Log::setPrintLevel(engine::LogKind::Exception);
    engine::render::setDefaultAssetSource(&assets);
    engine::ui::Screen::setResolution(1080, 1920);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setUp(), true);
    (void)ready;
    if (size > 64 * 1024) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const engine::Result<engine::ui::TemplateNode> parsed = engine::ui::parseTemplate(text);
    if (!parsed && parsed.error().empty()) std::abort();
    if (!parsed) return 0;

    engine::ManualClock clock;
    engine::setClock(&clock);
    {
        engine::Engine engine;
        engine::ui::TemplateLibrary templates;
        if (auto tpl = templates.add("Fuzz/Input", text)) {
            tpl->instantiate(nullptr);
            auto& ui = engine::ui::UiSystem::of(engine);
            engine::render::DrawList list;
            engine::render::SoftwareBackend backend(engine::render::Size{90, 160});
            for (int frame = 0; frame < 3; ++frame) {
                clock.advanceSeconds(0.25);
                engine.step(0.25f);
                ui.events().pointerDown({540, 960});
                ui.events().pointerUp({540, 960});
                ui.buildDrawList(list);
                backend.beginFrame();
                backend.submit(list);
                backend.endFrame();
            }
        }
    }
    engine::setClock(nullptr);
    return 0;
}
