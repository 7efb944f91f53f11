// The game's SoundManager over the given clips, the list in place before it wakes (as its
// template puts it there).
#pragma once

#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "src/sound/SoundManager.h"

namespace testsupport {

inline SoundManager* makeSoundManager(std::vector<MyAudioClip> clips) {
    auto* go = engine::GameObject::create("SoundManager");
    go->setActive(false);
    auto* sm = go->addComponent<SoundManager>();
    sm->m_myac = std::move(clips);
    go->setActive(true);
    return sm;
}

}  // namespace testsupport
