// The settings dialog: loading it from the program's description, focus, checked options,
// clicks and keys, as the dialog keyboard decides them.
#include "ui/session.h"
#include "ui/trace.h"

namespace zp {

void Session::LoadDialog() {
    if (dialogLoaded_ || ended_) return;
    static const DialogDescription none;
    const DialogDescription& description = events_.DescribeDialog ? events_.DescribeDialog() : none;
    DialogHost* host = this;
    dialog_ = events_.MakeDialog ? events_.MakeDialog(description, host) : std::make_unique<Dialog>(description, host);
    checked_.assign(dialog_->description.controls.size(), false);
    enabled_.clear();
    for (const ControlDescription& c : dialog_->description.controls) enabled_.push_back(c.enabled);
    texts_.assign(dialog_->description.controls.size(), std::nullopt);
    dialogLoaded_ = true;
    raise(dialog_->description.name, EventKind::Load, EventArgs{});
}

void Session::showDialog() {
    if (!dialogLoaded_ || ended_ || dialogShown_) return;
    platform_.showDialog(dialog_->description);
    dialogShown_ = true;
    // What the program set before the dialog showed.
    for (const ControlDescription& c : dialog_->description.controls) {
        if (checked_[c.id]) platform_.setDialogChecked(c.id, true);
        if (texts_[c.id]) platform_.setDialogText(c.id, *texts_[c.id]);
        if (enabled_[c.id] != c.enabled) platform_.setDialogEnabled(c.id, enabled_[c.id]);
    }
}

void Session::focusControl(int id) {
    if (!dialogShown_ || ended_ || !isDialogControl(id) || !enabled_[id]) return;
    if (dialog_->description.controls[id].kind == ControlKind::Frame) return;
    focused_ = id;
    platform_.setDialogFocus(id);
    selectOnFocus(id);
}

bool Session::isChecked(int id) const { return isDialogControl(id) && checked_[id]; }

bool Session::isEnabled(int id) const { return isDialogControl(id) && enabled_[id]; }

void Session::setChecked(int id, bool checked) {
    if (!dialogLoaded_ || ended_ || !isDialogControl(id)) return;
    const ControlDescription& c = dialog_->description.controls[id];
    if (c.kind == ControlKind::OptionButton && checked) {
        if (!checked_[id]) select(id);
        return;
    }
    if ((c.kind != ControlKind::CheckBox && c.kind != ControlKind::OptionButton) || checked_[id] == checked) return;
    checked_[id] = checked;
    if (dialogShown_) platform_.setDialogChecked(id, checked);
}

void Session::setControlText(int id, std::string_view text) {
    if (!dialogLoaded_ || ended_ || !isDialogControl(id)) return;
    if (texts_[id] == text) return;
    texts_[id] = std::string(text);
    if (dialogShown_) platform_.setDialogText(id, text);
}

void Session::setControlEnabled(int id, bool enabled) {
    if (!dialogLoaded_ || ended_ || !isDialogControl(id) || enabled_[id] == enabled) return;
    enabled_[id] = enabled;
    if (!dialogShown_) return;
    platform_.setDialogEnabled(id, enabled);
    // A control that loses the focus this way hands it on, as Tab would.
    if (!enabled && focused_ == id) {
        const auto answer = DialogKeyboard(dialog_->description).key(DialogKey::Tab, focused_, checked_, enabled_);
        focused_.reset();
        if (answer.focus) focusControl(*answer.focus);
    }
}

void Session::dialogFocused(int id) {
    const Turn turn(*this, [=, this] { dialogFocused(id); });
    if (!turn) return;
    if (!dialogShown_ || ended_ || !isDialogControl(id) || !enabled_[id]) return;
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
    if (!dialogShown_ || ended_ || !isDialogControl(id) || !enabled_[id]) return;
    trace("click", id, platform_.now());
    click(id);
}

void Session::dialogKey(DialogKey key) {
    const Turn turn(*this, [=, this] { dialogKey(key); });
    if (!turn) return;
    if (!dialogShown_ || ended_) return;
    const DialogKeyboard::Answer answer = DialogKeyboard(dialog_->description).key(key, focused_, checked_, enabled_);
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
    } else if (c.kind == ControlKind::CheckBox) {
        // The check turns over before the program hears of the click, as it reads Value.
        focused_ = id;
        checked_[id] = !checked_[id];
        platform_.setDialogChecked(id, checked_[id]);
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
