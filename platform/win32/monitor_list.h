#pragma once
#include <vector>

#include "platform/win32/monitors.h"

namespace zp::win32 {

// The monitors as Windows lists them now, each with its device name, physical rectangle
// and DPI (the monitor's own where the system has per-monitor DPI, else the system's).
std::vector<MonitorInfo> listMonitors();

}  // namespace zp::win32
