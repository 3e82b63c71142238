// The settings dialog: loading it from the program's description, focus, checked options,
// clicks and keys, as the dialog keyboard decides them.
#include "ui/session.h"

namespace zp {

void Session::LoadDialog() {
    if (dialogLoaded_ || ended_) return;
    static const DialogDescription none;
    const DialogDescription& description = events_.DescribeDialog ? events_.DescribeDialog() : none;
    DialogHost* host = this;
    dialog_ = events_.MakeDialog ? events_.MakeDialog(description, host) : std::make_unique<Dialog>(description, host);
    checked_.assign(dialog_->description.controls.size(), false);
    dialogLoaded_ = true;
    raise(dialog_->description.name, EventKind::Load, EventArgs{});
}

void Session::showDialog() {
    if (!dialogLoaded_ || ended_ || dialogShown_) return;
    platform_.showDialog(dialog_->description);
    dialogShown_ = true;
}

void Session::focusControl(int id) {
    if (!dialogShown_ || ended_ || id < 0 || id >= static_cast<int>(checked_.size())) return;
    if (dialog_->description.controls[id].kind == ControlKind::Frame) return;
    focused_ = id;
    platform_.setDialogFocus(id);
    selectOnFocus(id);
}

bool Session::isChecked(int id) const {
    return id >= 0 && id < static_cast<int>(checked_.size()) && checked_[id];
}

void Session::dialogFocused(int id) {
    const Turn turn(*this, [=, this] { dialogFocused(id); });
    if (!turn) return;
    if (!dialogShown_ || ended_ || id < 0 || id >= static_cast<int>(checked_.size())) return;
    if (focused_ == id) return;
    focused_ = id;
    selectOnFocus(id);
}

// An option that gets the focus is selected, exactly as if it had been clicked.
void Session::selectOnFocus(int id) {
    const ControlDescription& c = dialog_->description.controls[id];
    if (c.kind != ControlKind::OptionButton || checked_[id]) return;
    select(id);
    runClick(c);
}

// Option buttons form one group per container: selecting one clears the others.
void Session::select(int id) {
    for (int other : dialog_->description.optionGroup(id)) {
        if (other != id && checked_[other]) {
            checked_[other] = false;
            platform_.setDialogChecked(other, false);
        }
    }
    checked_[id] = true;
    platform_.setDialogChecked(id, true);
}

void Session::dialogClicked(int id) {
    const Turn turn(*this, [=, this] { dialogClicked(id); });
    if (!turn) return;
    if (!dialogShown_ || ended_ || id < 0 || id >= static_cast<int>(checked_.size())) return;
    click(id);
}

void Session::dialogKey(DialogKey key) {
    const Turn turn(*this, [=, this] { dialogKey(key); });
    if (!turn) return;
    if (!dialogShown_ || ended_) return;
    const DialogKeyboard::Answer answer = DialogKeyboard(dialog_->description).key(key, focused_, checked_);
    if (answer.focus) focusControl(*answer.focus);
    if (answer.click && !ended_) click(*answer.click);
}

void Session::runClick(const ControlDescription& c) {
    raise(c.name, EventKind::Click, {.Index = static_cast<int16_t>(c.index)});
}

void Session::click(int id) {
    const ControlDescription& c = dialog_->description.controls[id];
    if (c.kind == ControlKind::OptionButton) {
        focused_ = id;
        selectOnFocus(id);
    } else if (c.kind == ControlKind::PushButton) {
        focused_ = id;
        runClick(c);
    }
}

void Session::dialogClosing() {
    const Turn turn(*this, [this] { dialogClosing(); });
    if (!turn) return;
    if (!dialogLoaded_ || ended_) return;
    // The close box runs none of the dialog's actions; the last window goes, and so does
    // the program.
    dialogLoaded_ = false;
    ended_ = true;
    waiting_.clear();
    platform_.end(0);
}

}  // namespace zp
