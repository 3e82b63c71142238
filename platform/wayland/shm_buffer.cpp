#include "platform/wayland/shm_buffer.h"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace zp::wayland {

namespace {
const wl_buffer_listener kReleaseListener = {
    [](void* data, wl_buffer*) {
        auto* b = static_cast<ShmBuffer*>(data);
        b->busy = false;
        if (b->released) b->released();
    },
};
}  // namespace

namespace {
// Nothing, with errno as the failure left it.
std::unique_ptr<ShmBuffer> closedFailing(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return nullptr;
}
}  // namespace

std::unique_ptr<ShmBuffer> ShmBuffer::create(wl_shm* shm, int width, int height) {
    if (!shm || width <= 0 || height <= 0) return nullptr;
    const size_t stride = static_cast<size_t>(width) * 4;
    const size_t bytes = stride * static_cast<size_t>(height);
    if (bytes > INT32_MAX) {  // the pool's size is a 32-bit int on the wire
        errno = EFBIG;
        return nullptr;
    }
    const int fd = ::memfd_create("z_palto-frame", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    // Under a file size limit the truncation fails with EFBIG (SIGXFSZ is ignored).
    if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0) return closedFailing(fd);
    void* map = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) return closedFailing(fd);
    std::unique_ptr<ShmBuffer> b(new ShmBuffer);
    b->width_ = width;
    b->height_ = height;
    b->pixels_ = static_cast<uint32_t*>(map);
    b->bytes_ = bytes;
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(bytes));
    b->buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, static_cast<int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);  // the buffer keeps the memory
    ::close(fd);
    wl_buffer_add_listener(b->buffer_, &kReleaseListener, b.get());
    b->stale.push_back({0, 0, width, height});
    return b;
}

ShmBuffer::~ShmBuffer() {
    if (buffer_) wl_buffer_destroy(buffer_);
    if (pixels_) ::munmap(pixels_, bytes_);
}

}  // namespace zp::wayland
