/*
 * Sets up the interface roots and runs the queue of top tips. Preload fills the dialog and waiting
 * roots and builds the tip pool. ShowTopTips only queues a text and starts a repeating pump;
 * pumpTip then takes one text per pass and either renews the tip already showing it or starts a
 * pooled one. DestroyTopTips hands a tip back to the pool. Tips therefore need Preload to have
 * run: until the pool exists, queued texts are dropped.
 */
#include "src/ui/GlobalUI.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/ui/GameObjectPool.h"
#include "src/core/GameManager.h"
#include "src/ui/BasePanel.h"
#include "src/ui/TopTips.h"
#include "src/ui/UIManager.h"
#include "src/ui/UIPrefab.h"

GlobalUI::GlobalUI() = default;
GlobalUI::~GlobalUI() = default;

ENGINE_UI_REFS(GlobalUI, m_netwaitRoot, m_sysdialogRoot, m_toptipsRoot, m_loadingroot);

void GlobalUI::awake() {
    // The newest one wins: a scene that brings its own copy replaces the kept one.
    if (GlobalUI* kept = displaced(); kept && !kept->isDestroyed())
        engine::destroy(&kept->gameObject());
    engine::dontDestroyOnLoad(&gameObject());
}

void GlobalUI::onDestroy() {
    m_toptips_pool.reset();
}

engine::Routine GlobalUI::Preload() {
    if (m_preloadok) co_return;
    auto& library = engine::ui::TemplateLibrary::instance();
    auto attach = [&](const char* path, engine::GameObject* root) {
        if (!root) {
            engine::Log::errorf("GlobalUI: no root for {}", path);
            return;
        }
        engine::ui::addChildUI(path, &root->transform());
    };
    attach(UIPrefab::NetWait, m_netwaitRoot);
    attach(UIPrefab::SysDialog, m_sysdialogRoot);

    m_tipTemplate = library.load(UIPrefab::TopTip);
    if (m_tipTemplate && m_toptipsRoot) {
        engine::ui::GameObjectPool::Settings cull;
        cull.cull = true;
        cull.maxIdle = kIdleTips;
        cull.cullAfter = 1.0f;
        cull.cullPerPass = 3;
        m_toptips_pool = std::make_unique<engine::ui::GameObjectPool>(
            "toptips", m_tipTemplate, &m_toptipsRoot->transform(), cull);
        bool placed = false;
        // The flag lives inside the stored callback, so only the first copy created is measured;
        // build gives later copies that same place and rotation.
        m_toptips_pool->setOnCreate([this, placed](engine::GameObject& go) mutable {
            // The template's own place, as its first copy lands under the root.
            if (!placed) {
                m_toptips_pos = go.transform().localPosition();
                m_toptips_ro = go.transform().localRotationZ();
                placed = true;
            }
            if (auto* tip = go.getComponent<TopTips>()) tip->build(m_toptips_pos, m_toptips_ro);
        });
    } else {
        engine::Log::error("GlobalUI: top tips are not available");
    }
    // Set even when a root or the tip template was missing, so a later call does not try again.
    m_preloadok = true;
}

// The search covers the whole queue: with A and B waiting, another A adds nothing. A text already
// taken off the queue can be queued again, and pumpTip then renews its tip if it is still showing.
void GlobalUI::ShowTopTips(const std::string& text) {
    // The same message twice in a row says nothing more; it is shown (or renewed) once.
    if (std::find(m_queueToptips.begin(), m_queueToptips.end(), text) == m_queueToptips.end())
        m_queueToptips.push_back(text);
    // One pump serves all waiting tips. Three queued together start at about 0.001, 0.101 and
    // 0.201 s, and the pass after those finds the queue empty and stops.
    if (!invokingToptips) {
        pumpId_ = invokeRepeating([this] { pumpTip(); }, FRAME_START_TIME, kTipInterval);
        invokingToptips = true;
    }
}

void GlobalUI::pumpTip() {
    // Stopping one pass after the last tip keeps the spacing: a text queued in between waits for
    // that pass instead of starting a new pump almost at once.
    if (m_queueToptips.empty()) {
        cancelInvoke(pumpId_);
        invokingToptips = false;
        return;
    }
    std::string text = std::move(m_queueToptips.front());
    m_queueToptips.pop_front();
    if (!m_toptips_pool) return;  // no template: the tip is dropped, the queue still drains
    if (TopTips* same = showing(text)) {
        same->renew();
        return;
    }
    engine::GameObject* go = m_toptips_pool->spawn();
    if (!go) return;
    go->transform().setAsLastSibling();
    if (auto* tip = go->getComponent<TopTips>()) tip->startTip(text);
}

TopTips* GlobalUI::showing(const std::string& text) const {
    if (!m_toptipsRoot) return nullptr;
    for (engine::Transform* child : m_toptipsRoot->transform().children()) {
        auto* tip = child->gameObject().getComponent<TopTips>();
        // An idle copy may still hold the same text, so a match must also be active and playing.
        if (tip && child->gameObject().activeSelf() && tip->playing() && tip->text() == text)
            return tip;
    }
    return nullptr;
}

void GlobalUI::DestroyTopTips(TopTips* tip) {
    if (tip && m_toptips_pool) m_toptips_pool->despawn(&tip->gameObject());
}

void GlobalUI::PreloadTutorial() {
    if (GameManager::PlayerData().guide != 1)
        UIManager::Instance().PushPanel(UIPanelType::TUTORIAL);
}
