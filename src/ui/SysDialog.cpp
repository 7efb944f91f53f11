/*
 * Shows one modal message at a time and runs the callback of the button pressed. The static
 * ShowMsgBox calls look up the live instance and pass on to Show1 or Show2, which store the
 * callbacks, set the text and choose the visible buttons. Each button's listener goes through
 * clicked, which hides the dialog and then calls back.
 */
#include "src/ui/SysDialog.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Template.h"
#include "src/ui/UiText.h"

ENGINE_UI_REFS(SysDialog, m_Des, m_ok, m_cancel, m_okone, m_OkBtn, m_CancelBtn, m_OneOkBtn);

void SysDialog::awake() {
    // Hidden until a message comes; the copies of the callbacks protect against a callback that
    // shows the next message (which replaces them).
    if (m_OkBtn) m_OkBtn->onClick().addListener([this] { clicked(m_okCb); });
    if (m_CancelBtn) m_CancelBtn->onClick().addListener([this] { clicked(m_cancelCb); });
    if (m_OneOkBtn) m_OneOkBtn->onClick().addListener([this] { clicked(m_oneokCb); });
    gameObject().setActive(false);
}

// The captions are set here once, as the Show methods change just the message. Both confirm
// buttons share one text id.
void SysDialog::start() {
    const std::string ok = uiText(kOkTextId);
    if (m_ok) m_ok->setText(ok);
    if (m_okone) m_okone->setText(ok);
    if (m_cancel) m_cancel->setText(uiText(kCancelTextId));
}

void SysDialog::clicked(const SysDialogCallBack& cb) {
    SysDialogCallBack call = cb;
    // Hidden before the call: a callback that shows the next message would otherwise have it
    // closed again at once. An empty callback just closes the dialog.
    gameObject().setActive(false);
    if (call) call();
}

void SysDialog::setMessage(const std::string& text) {
    if (m_Des) m_Des->setText(text);
}

// The callbacks of an earlier Show2 stay stored, but their buttons are hidden here, so they cannot
// be pressed.
void SysDialog::Show1(const std::string& text, SysDialogCallBack pressOK) {
    m_oneokCb = std::move(pressOK);
    setMessage(text);
    gameObject().setActive(true);
    if (m_OkBtn) m_OkBtn->gameObject().setActive(false);
    if (m_CancelBtn) m_CancelBtn->gameObject().setActive(false);
    if (m_OneOkBtn) m_OneOkBtn->gameObject().setActive(true);
}

void SysDialog::Show2(const std::string& text, SysDialogCallBack pressOK,
                      SysDialogCallBack pressCancel) {
    m_okCb = std::move(pressOK);
    m_cancelCb = std::move(pressCancel);
    setMessage(text);
    gameObject().setActive(true);
    if (m_OkBtn) m_OkBtn->gameObject().setActive(true);
    if (m_CancelBtn) m_CancelBtn->gameObject().setActive(true);
    // Each Show method sets all three buttons, because the last message may have used the other
    // layout.
    if (m_OneOkBtn) m_OneOkBtn->gameObject().setActive(false);
}

void SysDialog::ShowMsgBox1(int32_t id, SysDialogCallBack pressOK) {
    if (mInstance) mInstance->Show1(uiText(id), std::move(pressOK));
}

void SysDialog::ShowMsgBox2(int32_t id, SysDialogCallBack pressOK, SysDialogCallBack pressCancel) {
    if (mInstance) mInstance->Show2(uiText(id), std::move(pressOK), std::move(pressCancel));
}

// Takes finished text, for messages with values filled in; the overload above looks its text up by
// id.
void SysDialog::ShowMsgBox2(const std::string& text, SysDialogCallBack pressOK,
                            SysDialogCallBack pressCancel) {
    if (mInstance) mInstance->Show2(text, std::move(pressOK), std::move(pressCancel));
}
