#include "platform/x11/shared_frame_memory.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "platform/x11/x11_window.h"

namespace zp::qt {

namespace {

// The segments handed out, on the event thread only.
std::vector<X11SharedFrameMemory::Segment>& segments() {
    static std::vector<X11SharedFrameMemory::Segment> all;
    return all;
}

// A segment the server has attached, marked for removal at once so that it goes with the
// process however that ends; null when there is none to be had.
void* attachSegment(size_t bytes) {
    xcb_connection_t* c = x11Connection();
    if (!c || std::getenv("ZP_NO_SHM")) return nullptr;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present) return nullptr;
    const int id = shmget(IPC_PRIVATE, std::max<size_t>(bytes, 1), IPC_CREAT | 0600);
    if (id < 0) return nullptr;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    const uint32_t seg = xcb_generate_id(c);
    xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, seg, static_cast<uint32_t>(id), 0));
    shmctl(id, IPC_RMID, nullptr);
    if (error) {  // a server on another machine cannot see our memory
        std::free(error);
        shmdt(address);
        return nullptr;
    }
    segments().push_back({address, bytes, seg});
    return address;
}

}  // namespace

const X11SharedFrameMemory::Segment* X11SharedFrameMemory::find(const void* address) {
    for (const Segment& s : segments())
        if (s.address == address) return &s;
    return nullptr;
}

void* X11SharedFrameMemory::do_allocate(size_t bytes, size_t alignment) {
    if (void* shared = attachSegment(bytes)) return shared;
    return ::operator new(bytes, std::align_val_t(alignment));
}

// The server detaches after the puts sent before, so it never reads a segment gone.
void X11SharedFrameMemory::do_deallocate(void* address, size_t, size_t alignment) {
    auto& all = segments();
    const auto it = std::find_if(all.begin(), all.end(), [&](const Segment& s) { return s.address == address; });
    if (it == all.end()) {
        ::operator delete(address, std::align_val_t(alignment));
        return;
    }
    if (xcb_connection_t* c = x11Connection()) {
        xcb_shm_detach(c, it->id);
        xcb_flush(c);
    }
    shmdt(address);
    all.erase(it);
}

}  // namespace zp::qt
