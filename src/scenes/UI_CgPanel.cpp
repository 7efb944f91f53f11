/*
 * Plays the intro comic as a routine: awake leaves only the first page on, start launches Play,
 * and Play switches on the others in turn while the earlier ones stay up.
 */
#include "src/scenes/UI_CgPanel.h"

#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Graphic.h"
#include "src/sound/SoundManager.h"

bool UI_CgPanel::introSeen() {
    return engine::Prefs::getInt(kSeenKey, 0) == 1;
}

ENGINE_UI_REFS(UI_CgPanel, m_Image, m_SecondImage);

void UI_CgPanel::awake() {
    for (size_t i = 0; i < m_Image.size(); ++i)
        if (m_Image[i]) m_Image[i]->gameObject().setActive(i == 0);
    if (m_SecondImage) m_SecondImage->gameObject().setActive(false);
    shown_ = m_Image.empty() ? 0 : 1;
}

void UI_CgPanel::start() {
    if (SoundManager::Active) SoundManager::Active->PlaySoundEffect("levelup");
    startRoutine(Play());
}

engine::Routine UI_CgPanel::Play() {
    // A null page still takes its wait and counts in shown_.
    for (size_t i = 1; i < m_Image.size(); ++i) {
        co_await engine::WaitForSeconds{kPageSeconds};
        if (m_Image[i]) m_Image[i]->gameObject().setActive(true);
        if (static_cast<int>(i) == kSecondImagePage && m_SecondImage)
            m_SecondImage->gameObject().setActive(true);
        shown_ = static_cast<int>(i) + 1;
    }
    // Written only after the last page, so introSeen stays false for a comic cut short.
    engine::Prefs::setInt(kSeenKey, 1);
    engine::Prefs::save();
}
