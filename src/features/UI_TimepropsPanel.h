// Time props: offers of instant gold for diamonds, each worth some minutes of the current
// income, so they grow as the board earns more. An offer's gold is fixed when the panel opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/tables/timerData.h"
#include "src/ui/BasePanel.h"

class UI_TimepropsItem : public engine::Behaviour, public engine::ui::IBindable {
public:
    engine::ui::Text *m_name = nullptr, *m_Des = nullptr, *m_Gold = nullptr, *m_Diamond = nullptr;
    engine::ui::Button* m_BuyBtn = nullptr;

    void describeRefs(engine::ui::RefBinder& b) override;
    void SetItem(const timerData& row);
    // False (tip 40059, nothing changed) when the diamonds do not reach the price.
    bool ClickBuyBtn();
    const std::string& gold() const { return Gold; }

protected:
    void awake() override;

private:
    timerData row_;
    std::string Gold = "0";
};

class UI_TimepropsPanel : public BasePanel, public engine::ui::IBindable {
public:
    std::vector<UI_TimepropsItem*> m_Timepropsitems;
    engine::ui::Button* m_CloseBtn = nullptr;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;
    void ClickCloseBtn();

protected:
    void awake() override;
};
