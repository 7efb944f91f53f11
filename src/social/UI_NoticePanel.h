// The notices shipped with the content (announcementConfig rows, texts in announcementText),
// newest first. Opening the panel clears the main screen's notice red point.
#pragma once

#include <vector>

#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/tables/announcementConfigData.h"
#include "src/ui/BasePanel.h"

class UI_NoticeItem : public engine::Behaviour, public engine::ui::IBindable {
public:
    engine::ui::Text *m_Time = nullptr, *m_Title = nullptr, *m_Content = nullptr;
    engine::ui::Image* m_Bg = nullptr;

    void describeRefs(engine::ui::RefBinder& b) override;
    void ShowItem(const announcementConfigData& row);
};

class UI_NoticePanel : public BasePanel, public engine::ui::IBindable {
public:
    engine::ui::Text* m_Titile = nullptr;
    engine::ui::Button* m_CloseBtn = nullptr;
    engine::ui::ListView* m_List = nullptr;
    std::vector<announcementConfigData> m_announcementConfigData;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;
    void ShowUI();
    int ItemCount() const { return static_cast<int>(m_announcementConfigData.size()); }
    void ClickCloseBtn();

protected:
    void awake() override;

private:
    bool mListViewInited = false;
};
