// The loading screen both scenes share: a turning spinner, dots that fade in one after another,
// a tip and a progress bar with its "33.3%" text. In the first scene it sits over the login
// picture as a strip (tip and spinner only); a scene change moves it under the global
// interface's loading root, shows its full cover and animates a progress of its own until the
// new scene calls Finish.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/LiveObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Template.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

class LoadScene : public engine::Behaviour,
                  public engine::ui::IBindable,
                  public engine::LiveBehaviour<LoadScene, engine::LiveWins::Last> {
public:
    static constexpr float maxtime = 5.0f;
    static constexpr float maxprogress = 0.9f;
    static constexpr float finishtime = 0.1f;
    static constexpr float hidetime = 0.1f;

    static inline LoadScene* const& Active = live_;
    static bool sceneLoading;
    // Builds the scene "Main"; the program sets it (the boot). Without it the engine's scene of
    // that name is loaded.
    static std::function<void()> loadMain_;

    static void ChangeScene(const std::string& name, bool progress);
    void _ChangeScene(const std::string& name, bool progress);
    void SetTips(int32_t id, bool IsTips);
    void ShowTips(bool flag);
    void ShowProgress(bool flag);
    void SetProgress(float pg);
    void Finish();

    // pg x 100 with one decimal and "%".
    static std::string progressText(float pg);

    float progress() const { return m_cup; }
    bool animating() const { return m_refresh; }
    bool finishing() const { return m_finish; }
    const std::string& tipText() const;
    int32_t tipId() const { return tipId_; }

    void describeRefs(engine::ui::RefBinder& b) override;

    engine::ui::Text* m_Tips = nullptr;
    engine::ui::Text* m_Progress = nullptr;
    engine::ui::Image* m_LoadingBg = nullptr;
    std::vector<engine::ui::Image*> m_spot;
    // The full-screen picture behind a scene change and the bar the progress fills.
    engine::GameObject* m_Cover = nullptr;
    engine::GameObject* m_Bar = nullptr;
    engine::GameObject* m_BarFill = nullptr;

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void showCup(float pg);

    bool m_finish = false;
    bool m_refresh = false;
    float m_time = 0;
    float m_cup = 0;
    float m_finishpg = 0;
    float m_finishpg_left = 0;
    bool hiding_ = false;
    float hideAt_ = 0;
    std::vector<int32_t> m_tips;
    bool m_changeParent = false;
    int32_t tipId_ = 0;
    engine::Tween spin_;
    engine::Sequence dots_;
};
