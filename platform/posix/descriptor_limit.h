#pragma once
#include <string>

namespace zp::qt {

// The descriptors the program needs open at once at its busiest: its display connection,
// the toolkit's wake-up descriptors, the lock, a picture, the fonts and plug-ins it loads.
inline constexpr long kDescriptorsNeeded = 64;

// Raises the soft limit on open descriptors to the hard one. "" when the program then has
// enough; otherwise the one line that says why it cannot run.
std::string raiseDescriptorLimit(long needed = kDescriptorsNeeded);

}  // namespace zp::qt
