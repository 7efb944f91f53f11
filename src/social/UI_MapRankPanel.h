// The rank lists of the cat run: the highest map level cleared (tab 1, list type 1) and the
// challenge level and stage (tab 2, list type 3), each with the player's own entry pinned above
// it. The lists come from the game server's MAPRNAKLIST reply (src/servers/MailRankHandlers.cpp);
// a tab switch only asks for its list, and the tab changes when the reply arrives.
#pragma once

#include <cstdint>

#include "engine/core/LiveObject.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/player/PlayerData.h"
#include "src/ui/BasePanel.h"

namespace engine::ui {
class Toggle;
}

class UI_MapRankItem : public engine::Behaviour, public engine::ui::IBindable {
public:
    engine::ui::Text *m_Rank = nullptr, *m_name = nullptr, *m_Num = nullptr;

    void describeRefs(engine::ui::RefBinder& b) override;
    // The result reads "4" on the map tab and "4-2" (level-stage) on the challenge tab; the own
    // entry without a result reads "Not ranked" instead.
    void ShowMapItem(const Player::Rankinfo& info, bool mySelf);
};

class UI_MapRankPanel : public BasePanel,
                        public engine::ui::IBindable,
                        public engine::LiveBehaviour<UI_MapRankPanel, engine::LiveWins::First> {
public:
    static inline UI_MapRankPanel* const& mInstance = live_;
    static constexpr int32_t kMapList = 1, kChallengeList = 3;

    engine::ui::Text *m_Title = nullptr, *m_TogText1 = nullptr, *m_TogText2 = nullptr,
                     *m_RankTitle = nullptr, *m_RankTitle1 = nullptr, *m_EmptyText = nullptr;
    engine::ui::Button* m_CloseBtn = nullptr;
    engine::GameObject *m_Item1 = nullptr, *m_Item2 = nullptr, *m_EmptyObj = nullptr;
    engine::ui::ListView *m_List = nullptr, *m_List1 = nullptr;
    engine::ui::Toggle *m_Tog1 = nullptr, *m_Tog2 = nullptr;
    UI_MapRankItem *m_MySelfRankItem = nullptr, *m_MySelfRankItem1 = nullptr;
    int32_t m_RankType = kMapList;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;

    int ItemCount() const;
    void ClickTogEvent(engine::GameObject* go, bool value);
    void SetWinUI();
    void SetWinUI1();
    void UpdateScrollData();
    void UpdateScrollData1();
    void ClickCloseBtn();

protected:
    void awake() override;
    void onDestroy() override;

private:
    void Fill(engine::ui::ListView* view, bool& inited);
    void setRankType(int32_t type);

    bool mListViewInited = false, mListViewInited1 = false;
};
