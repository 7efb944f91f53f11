/*
 * Makes the platform layer and the advert object as a pair and takes them down in reverse order.
 */
#include "src/platform/SDK.h"

#include "engine/device/Device.h"
#include "src/core/GameManager.h"
#include "src/platform/CSJAdSDK.h"
#include "src/platform/Vemo.h"

std::unique_ptr<SDK> SDK::owned_;

SDK& SDK::create() {
    if (current) return *current;
    // Constructing the layer sets `current`, which the next line already uses.
    owned_ = std::make_unique<Vemo>();
    current->_Init();
    CSJAdSDK::Create();
    return *current;
}

void SDK::destroy() {
    CSJAdSDK::Destroy();
    owned_.reset();
}

void SDK::Review() {
    GameManager* gm = GameManager::Manager();
    if (!gm) return;
    const std::string& url = gm->GameData().m_reviewurl;
    if (!url.empty()) engine::Device::openUrl(url);
}
