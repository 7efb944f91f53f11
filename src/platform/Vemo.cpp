/*
 * Sets the channel, language and account at start-up, and stores a later account so that the next
 * start reads it back.
 */
#include "src/platform/Vemo.h"

#include "engine/prefs/Prefs.h"
#include "src/core/Global.h"

void Vemo::_Init() {
    m_channel = kChannel;
    Global::CurrLanguage = Language::ChineseSimplified;
    m_connector = std::make_unique<VemoConnector>();
    m_connector->Init();
    const std::string stored = engine::Prefs::getString(kAccountKey);
    // With nothing stored, m_account stays empty until SaveAccount(), because GetDid() returns an
    // empty string.
    m_account = stored.empty() ? m_connector->GetDid() : stored;
}

void Vemo::SaveAccount(const std::string& acc) {
    m_account = acc;
    engine::Prefs::setString(kAccountKey, acc);
    engine::Prefs::save();
}
