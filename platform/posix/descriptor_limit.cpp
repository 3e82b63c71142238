/*
 * Lifts the soft descriptor limit as far as the hard one allows, then judges whichever limit is in
 * force against the need.
 */
#include "platform/posix/descriptor_limit.h"

#include <sys/resource.h>

namespace zp::qt {

std::string raiseDescriptorLimit(long needed) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return "";
    if (limit.rlim_cur != limit.rlim_max) {
        struct rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // A failed raise leaves the old limit here, which may still be enough.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= static_cast<rlim_t>(needed)) return "";
    return "z_palto: only " + std::to_string(limit.rlim_cur) + " files may be open at once (ulimit -n); it needs " +
           std::to_string(needed) + "\n";
}

}  // namespace zp::qt
