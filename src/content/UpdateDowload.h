// The content update of the update scene: fetches the current manifest from the content server
// (retried every second until it comes), downloads the packages whose hash differs from both
// version tables, four at a time, and installs the new manifest once all are saved.
//
// A download is installed only when its bytes have the manifest's hash: they are written beside
// the target and renamed over it, then recorded in "catVer". Wrong or short bytes count as a
// failed attempt and are fetched again; nothing of them reaches the package folder.
//
// Usage from a scene routine (the object lives on the update scene's object):
//   auto* up = go->addComponent<UpdateDowload>();
//   up->setServer(gameData.m_downloadurl, gameData.m_downloadversion);
//   up->onShowProgress = [](int32_t tipId) { /* show the bar with tip tipId (1003) */ };
//   up->onProgress = [](float p) { LoadScene::SetProgress(p); };   // never decreases
//   co_await up->startRoutine(up->StartDowload());   // ends with the object, never outlives it
//   if (up->m_UpdateCount > 0) /* reload the tables */;
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Manifest.h"
#include "engine/core/Behaviour.h"
#include "engine/http/HttpClient.h"
#include "engine/routine/Routine.h"

class GameData;

struct UpdateAB {
    std::string m_name;
    std::string m_md5;
    int32_t m_retry = 0;
    std::shared_ptr<engine::http::HttpRequest> m_www;
};

class UpdateDowload : public engine::Behaviour {
public:
    static constexpr int maxWWWCount = 4;
    static constexpr int32_t retryTimes = 2147483647;
    static constexpr int32_t kProgressTip = 1003;

    int32_t m_UpdateCount = 0;
    std::vector<UpdateAB> m_updateList;
    int32_t m_curindex = 0;
    int32_t m_finishCount = 0;
    int32_t failCount_ = 0;  // given up after retryTimes (never, in practice)
    std::array<std::unique_ptr<UpdateAB>, maxWWWCount> m_webReq;
    float m_curProgress = 0;

    // Where packages come from: the version reply's "url" and "ver".
    void setServer(std::string url, int32_t version);
    void setServer(const GameData& data);
    // url + "/" + name, then "?v=" + version when the version is above 0.
    std::string geturl(const std::string& name) const;
    int GetEmptyWWW() const;

    // The whole update; ends when nothing needs a download or every package is saved and the
    // manifest installed (ABManager::UpdateManifest, so the next scene load preloads again).
    engine::Routine StartDowload();

    // The manifest this update installed (null until then, and when nothing changed).
    std::shared_ptr<const engine::assets::Manifest> m_installed;
    // Told once, before the first package download, with the tip id of the progress bar.
    std::function<void(int32_t tipId)> onShowProgress;
    // Told each time the progress shown rises (0 to 1).
    std::function<void(float)> onProgress;

    // The client requests go through (HttpClient::instance() unless set; tests).
    void setClient(engine::http::HttpClient* client) { m_client = client; }

protected:
    void update() override;

private:
    std::shared_ptr<engine::http::HttpRequest> Request(const std::string& name);
    // A finished request: installs the package and frees the slot, or asks again.
    void Finished(int slot);
    void Retry(int slot, std::string why);
    void ShowProgress(float p);

    std::string m_downloadurl;
    int32_t m_downloadversion = 0;
    engine::http::HttpClient* m_client = nullptr;
    bool downloading_ = false;
};
