#pragma once

namespace zp::qt {

// Hands the pages of the large pixel buffers (ui/large_buffers.h) back to the system on
// `threads` threads at once, for a process about to end: the buffers stay mapped, their
// contents become zero pages. Tearing down a process frees its pages on one thread, about
// half a microsecond each; giving most of them back beforehand in parallel shortens the
// time from the decision to end to the process being gone.
void releaseLargeBufferPages(unsigned threads = 4);

}  // namespace zp::qt
