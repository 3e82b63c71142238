#pragma once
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
};

struct DialogControl {
    DialogHost* host = nullptr;
    int id = -1;
    void SetFocus() { if (host) host->focusControl(id); }
    bool Value() const { return host && host->isChecked(id); }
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
