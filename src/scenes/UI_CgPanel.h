// The intro comic of a first start: the layout shows page 0, then every 2 s the next page comes
// in; the page at index 6 brings an extra picture along. Once the last page is up the comic
// counts as seen ("Cg" = 1), so later starts go straight to the login picture.
#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/Template.h"

namespace engine::ui {
class Image;
}

class UI_CgPanel : public engine::Behaviour, public engine::ui::IBindable {
public:
    static constexpr float kPageSeconds = 2.0f;
    static constexpr int kSecondImagePage = 6;
    static constexpr const char* kSeenKey = "Cg";

    static bool introSeen();

    void describeRefs(engine::ui::RefBinder& b) override;
    // Pages on screen so far (1 at the start).
    int shownPages() const { return shown_; }

    std::vector<engine::ui::Image*> m_Image;
    engine::ui::Image* m_SecondImage = nullptr;

protected:
    void awake() override;
    void start() override;

private:
    engine::Routine Play();
    int shown_ = 0;
};
