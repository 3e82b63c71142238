#pragma once
#include <array>
#include <string>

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

// The settings dialog: its description, its controls by name and its variables.
struct Form2 {
    DialogDescription description;
    DialogHost* host = nullptr;

    DialogControl cmd_OK, cmd_Cancel, Frame1;
    std::array<DialogControl, 3> opt_Speed;

    std::string IniPath;
    std::string SpeedCode;

    void Show() { if (host) host->showDialog(); }
};

}  // namespace zp
