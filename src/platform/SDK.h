// The game's platform layer: one current object with the channel number, the account and the
// build flags. The channel implementation in use is Vemo.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/LiveObject.h"

class SDK : public engine::LiveObject<SDK, engine::LiveWins::First> {
public:
    SDK() : LiveObject(this) {}
    virtual ~SDK() = default;

    // The platform layer in use; null before create().
    static inline SDK* const& current = live_;

    // Makes the channel layer, which is current from then on, runs its start, then the advert
    // object (CSJAdSDK). A second call keeps the live ones.
    static SDK& create();
    // Drops the current layer and the advert object (a test's fresh start).
    static void destroy();

    int16_t m_channel = 0;
    bool m_selectlanguage = false;
    std::string m_account;
    bool m_specialPackage = false;

    virtual void SaveAccount(const std::string& acc) { (void)acc; }
    virtual void _Init() {}

    // Opens the review page of the version reply in the system browser.
    void Review();
    // Adverts go through CSJAdSDK::Show; this stays a no-op.
    void WatchVideo() {}

private:
    static std::unique_ptr<SDK> owned_;
};
