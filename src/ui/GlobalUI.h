// The interface that lives outside the panel stack and survives scene changes: the system
// dialog, the top tips and the waiting indicator. Preload puts their templates under the fixed
// roots once during start-up; top tips are queued and started at least 0.1 s apart.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/LiveObject.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Template.h"

namespace engine::ui {
class GameObjectPool;
}
class TopTips;

class GlobalUI : public engine::Behaviour,
                 public engine::ui::IBindable,
                 public engine::LiveBehaviour<GlobalUI, engine::LiveWins::Last> {
public:
    static constexpr float FRAME_START_TIME = 0.001f;
    static constexpr float kTipInterval = 0.1f;
    static constexpr int kIdleTips = 5;

    static inline GlobalUI* const& Active = live_;

    GlobalUI();
    ~GlobalUI() override;

    // Step by step; does nothing once it has completed.
    engine::Routine Preload();
    void ShowTopTips(const std::string& text);
    void DestroyTopTips(TopTips* tip);
    // Opens the tutorial for a player who has not finished it.
    void PreloadTutorial();

    bool preloaded() const { return m_preloadok; }
    bool pumping() const { return invokingToptips; }
    size_t queuedTips() const { return m_queueToptips.size(); }
    engine::ui::GameObjectPool* tipPool() const { return m_toptips_pool.get(); }

    void describeRefs(engine::ui::RefBinder& b) override;

    engine::GameObject* m_netwaitRoot = nullptr;
    engine::GameObject* m_sysdialogRoot = nullptr;
    engine::GameObject* m_toptipsRoot = nullptr;
    engine::GameObject* m_loadingroot = nullptr;

protected:
    void awake() override;
    void onDestroy() override;

private:
    void pumpTip();
    // The tip showing this text now, if any.
    TopTips* showing(const std::string& text) const;

    std::shared_ptr<const engine::ui::Template> m_tipTemplate;
    std::unique_ptr<engine::ui::GameObjectPool> m_toptips_pool;
    engine::Vec3 m_toptips_pos{};
    float m_toptips_ro = 0;
    bool m_preloadok = false;
    std::deque<std::string> m_queueToptips;
    bool invokingToptips = false;
    InvokeId pumpId_ = 0;
};
