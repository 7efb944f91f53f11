// The system dialog: a message with one button, or with confirm and cancel. One dialog lives
// under the global interface; a second message replaces the first at once (no queue).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/LiveObject.h"
#include "engine/ui/Template.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

using SysDialogCallBack = std::function<void()>;

class SysDialog : public engine::Behaviour,
                  public engine::ui::IBindable,
                  public engine::LiveBehaviour<SysDialog, engine::LiveWins::First> {
public:
    static constexpr int32_t kOkTextId = 40099;
    static constexpr int32_t kCancelTextId = 40106;

    static inline SysDialog* const& mInstance = live_;

    // Nothing happens while no dialog exists (the message is lost).
    static void ShowMsgBox1(int32_t id, SysDialogCallBack pressOK = nullptr);
    static void ShowMsgBox2(int32_t id, SysDialogCallBack pressOK,
                            SysDialogCallBack pressCancel = nullptr);
    static void ShowMsgBox2(const std::string& text, SysDialogCallBack pressOK,
                            SysDialogCallBack pressCancel = nullptr);

    void Show1(const std::string& text, SysDialogCallBack pressOK);
    void Show2(const std::string& text, SysDialogCallBack pressOK, SysDialogCallBack pressCancel);

    void describeRefs(engine::ui::RefBinder& b) override;

    engine::ui::Text* m_Des = nullptr;
    engine::ui::Text* m_ok = nullptr;
    engine::ui::Text* m_cancel = nullptr;
    engine::ui::Text* m_okone = nullptr;
    engine::ui::Button* m_OkBtn = nullptr;
    engine::ui::Button* m_CancelBtn = nullptr;
    engine::ui::Button* m_OneOkBtn = nullptr;

protected:
    void awake() override;
    void start() override;

private:
    void clicked(const SysDialogCallBack& cb);
    void setMessage(const std::string& text);

    SysDialogCallBack m_okCb;
    SysDialogCallBack m_cancelCb;
    SysDialogCallBack m_oneokCb;
};
