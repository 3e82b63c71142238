#pragma once
#include <cstdint>
#include <span>

#include "ui/geometry.h"
#include "ui/image.h"

namespace zp {

// An optional trace of what the saver does when, for measuring it from outside: with the
// environment variable ZP_TRACE naming a file, each line appended there is
//   <steady clock in microseconds> <event> <numbers...>
// (the steady clock is CLOCK_MONOTONIC where there is one). Events:
//   start                       the session starts (before the pictures are loaded)
//   loading                     the first frame has been handed over: the pictures asked
//                               for meanwhile begin to decode in the background
//   tick <step> <due> <now>     a tick, before its handler: the step it carries out (as the
//                               program reports it), when it was due and when it came, in
//                               the platform's milliseconds
//   done <index> <due> <now>    a transition's completion (index: the element of its control array, -1 for none)
//   present <rects> <pixels> <now>  a frame handed to the platform
//   screen <id> <w> <h>         with a cycle on every screen: another monitor's cycle starts,
//                               its frame w x h; then tick-on <id> <step> <due>, done-on
//                               <id> <index> <due> and present-on <id> <pixels> <now> are that
//                               cycle's tick, done and present; screen-gone <id> when it ends
//   picture <handle> <w> <h>    a picture loaded in the background has arrived
//   kept <handle> <w> <h>       a picture cut to the part w x h its controls can show
//   reload <handle>             a picture read again: the layout shows more than was kept
//   cycle <holder> <pictures>   a picture folder's cycle goes into a screen's slots (holder
//                               0: the primary screen); `pictures` of them from the folder
//   prepared <holder> <pictures>  the next cycle is ready, waiting for its turn
//   shown <confirmed>           the frame is on the screen: 1 when the X server reported
//                               it done (its completion, or the answer to a later request),
//                               0 when it was sent without such a report
//   key <now>                   a key reached the saver window
//   move <x> <y> <now>          the pointer moved over a saver window (its pixels, truncated)
//   press <button> <now>        a button went down over a saver window
//   closing <now>               the window system asked the saver window to close
//   end <now>                   the program ends
//   exit <status>               the process is about to end (-N: by signal N), its clean-up done
//   holder <pid>                the helper that holds the address space past the end, to
//                               free it once the process has gone
//   fine-timer <0|1> <now>      Windows: the 1 ms system timer released or held
//   memcpy <bytes> <wall ns> <cpu ns>  with ZP_TRACE_COPY=1 as well: after each frame, a
//                               plain copy of the bytes it changed, timed, as the baseline
//                               the frame's cost is measured against in the same process
// Without ZP_TRACE nothing is written and each call costs one test.
void trace(const char* event, int64_t a = INT64_MIN, int64_t b = INT64_MIN, int64_t c = INT64_MIN);

// The "memcpy" line above for a frame just presented with these changed rectangles.
void traceCopyBaseline(const Image& frame, std::span<const Rect> changed);

}  // namespace zp
