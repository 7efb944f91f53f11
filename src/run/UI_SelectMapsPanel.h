// The level selection: every map level in pages of 12 buttons, levels past the next unplayed one
// locked, a crown on levels cleared with every pearl, and a filter that leaves those out.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/LiveObject.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/tables/mapsData.h"
#include "src/ui/BasePanel.h"

class UI_SelectMapsPanel;

class UI_MapGroupItem : public engine::Behaviour, public engine::ui::IBindable {
public:
    engine::ui::Image *m_BgIcon = nullptr, *m_Crown = nullptr;
    engine::ui::Text* m_Num = nullptr;
    engine::ui::Button* m_Btn = nullptr;
    // A copy of the row last given to SetItemCell; BtnClick takes the level to start from it.
    mapsData mapdata;

    void describeRefs(engine::ui::RefBinder& b) override;
    void SetItemCell(const mapsData& level);
    void BtnClick();

protected:
    void awake() override;
};

class UI_SelectMapsPanel
    : public BasePanel,
      public engine::ui::IBindable,
      public engine::LiveBehaviour<UI_SelectMapsPanel, engine::LiveWins::First> {
public:
    // A read-only view of live_ that follows it as it changes. It can be null, which SetItemCell
    // allows for.
    static inline UI_SelectMapsPanel* const& mInstance = live_;
    // The size of a whole page, used both to count pages and to find a page's first row.
    static constexpr int mItemCountPerRow = 12;

    engine::ui::Button *m_CloseBtn = nullptr, *m_LeftBtn = nullptr, *m_RightBtn = nullptr,
                       *m_FirstTenpagesBtn = nullptr, *m_NextTenpagesBtn = nullptr,
                       *m_StartlevelBtn = nullptr, *m_ShowPfBtn = nullptr;
    engine::ui::Text *m_MapText = nullptr, *m_LeftBtnText = nullptr, *m_RightBtnText = nullptr;
    engine::GameObject *m_Check = nullptr, *m_Page = nullptr;
    std::vector<UI_MapGroupItem*> mItemArray;  // the 12 buttons of the page shown

    // The levels being paged through, in ID order; ShowPfBtnClick is what rebuilds it.
    std::vector<mapsData> m_mapsDataList;
    int32_t CurrentPageIndex = 0;
    int32_t MapID = 1;
    // Once awake has run, true means the filter is on and false means every level is listed.
    bool IsShowPf = true;
    // How many levels the filter took out; 0 with the full list.
    int32_t m_PfCount = 0;
    // The page UpdateScrollData worked out, before it is clamped to the pages there are;
    // CurrentPageIndex is the one shown.
    int32_t index = 0;

    int32_t mItemCount() const { return static_cast<int32_t>(m_mapsDataList.size()); }
    // Rounds up so a partly filled page counts: 24 levels make 2 pages, 25 make 3, none make 0.
    int32_t mItemLineCount() const {
        return mItemCount() / mItemCountPerRow + (mItemCount() % mItemCountPerRow ? 1 : 0);
    }

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;
    void ShowPfBtnClick();
    void UpdateScrollData();
    void LeftClick() { OnPageClick(CurrentPageIndex - 1); }
    void RightClick() { OnPageClick(CurrentPageIndex + 1); }
    // Goes back ten pages, not straight to the first: page 14 leads to 4, and page 3 is clamped to
    // 0.
    void FirstTenpagesClick() { OnTenPageClick(CurrentPageIndex - 10); }
    void NextTenpageClick() { OnTenPageClick(CurrentPageIndex + 10); }
    void OnPageClick(int32_t target);
    void OnTenPageClick(int32_t target);
    void StartlevelClick();
    void CloseBtn();
    // Opens the map panel on `mapId`.
    static void startMap(int32_t mapId);

protected:
    void awake() override;

private:
    // Expects a page already in range, so callers check or clamp it first; page 0 is fine for an
    // empty list.
    void showPage(int32_t page);
};
