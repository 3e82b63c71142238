/*
 * Finds a control by a linear scan on name and element; the handle pairs its id with the host,
 * which may be null.
 */
#include "ui/dialog.h"

#include <stdexcept>
#include <string>

namespace zp {

DialogControl Dialog::control(std::string_view name, int index) const {
    for (const ControlDescription& c : description.controls)
        if (c.name == name && c.index == index) return {host_, c.id};
    throw std::logic_error("the dialog has no control " + std::string(name) + "(" + std::to_string(index) + ")");
}

}  // namespace zp
