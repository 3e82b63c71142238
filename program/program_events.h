#pragma once

namespace zp {

struct EventTable;

// The program's handlers, by window event: what each platform's main hands its platform.
const EventTable& ProgramEvents();

}  // namespace zp
