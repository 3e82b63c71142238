#pragma once

namespace zp::qt {

// For a process about to end: a helper process that shares this one's address space and
// holds it past this process's end, so that the system frees the pages once this process
// has gone (as the helper ends with it) instead of before. Freeing them takes about half a
// microsecond a page on one thread, which grows with the pictures. The helper closes its
// copies of the open files at once, takes no signals, and ends once every thread of this
// process has ended. For the very end: the display connections shut down, the single-copy
// lock given up. Returns the helper's process id, or 0 when none could be made (the
// process then ends as it would have).
int holdAddressSpaceAfterEnd();

}  // namespace zp::qt
