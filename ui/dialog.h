#pragma once
#include <string>
#include <string_view>

#include "ui/dialog_description.h"

namespace zp {

// What the dialog's controls ask of the dialog that holds them.
class DialogHost {
public:
    virtual ~DialogHost() = default;
    virtual void showDialog() = 0;
    virtual void focusControl(int id) = 0;
    virtual bool isChecked(int id) const = 0;
    // Sets a check box's check, or selects an option in its group, without a click.
    virtual void setChecked(int id, bool checked) = 0;
    virtual void setControlText(int id, std::string_view text) = 0;
    virtual void setControlEnabled(int id, bool enabled) = 0;
    virtual bool isEnabled(int id) const = 0;
};

struct DialogControl {
    DialogHost* host = nullptr;
    int id = -1;
    void SetFocus() { if (host) host->focusControl(id); }
    bool Value() const { return host && host->isChecked(id); }
    void SetValue(bool checked) { if (host) host->setChecked(id, checked); }
    void SetText(std::string_view text) { if (host) host->setControlText(id, text); }
    void SetEnabled(bool enabled) { if (host) host->setControlEnabled(id, enabled); }
    bool Enabled() const { return host && host->isEnabled(id); }
};

// A dialog made from its description. The program binds its controls by name.
class Dialog {
public:
    Dialog(const DialogDescription& description, DialogHost* host) : description(description), host_(host) {}
    virtual ~Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    const DialogDescription description;

    void Show() { if (host_) host_->showDialog(); }

    // A control by its name and element, for the program to bind; one the description does
    // not hold is the program's fault and throws.
    DialogControl control(std::string_view name, int index = -1) const;

private:
    DialogHost* host_;
};

}  // namespace zp
