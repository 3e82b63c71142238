#pragma once
#include <QObject>
#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_callback;
struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace zp::wayland {

// A monitor as the compositor describes it. Position and size are in logical pixels (the
// desktop's coordinates); `scale` is the integer scale the output asks buffers to have.
class WaylandDisplay;

struct Output {
    WaylandDisplay* owner = nullptr;
    uint32_t globalName = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    std::string name;
    int x = 0, y = 0;
    int width = 0, height = 0;
    int modeWidth = 0, modeHeight = 0;
    int scale = 1;
    bool described = false;  // the first `done` has come
    bool haveLogical = false;
};

// The saver's own connection to the Wayland compositor, apart from Qt's: the globals it
// binds, the outputs it follows, and its socket in Qt's event loop. Events are read only
// when the socket has something (prepare_read, read_events, dispatch_pending), and every
// request is flushed before the loop sleeps again.
class WaylandDisplay final : public QObject {
    Q_OBJECT
public:
    // Connects to $WAYLAND_DISPLAY and learns the globals and outputs; an empty pointer
    // when there is no compositor to connect to.
    static std::unique_ptr<WaylandDisplay> open();
    ~WaylandDisplay() override;

    // The socket's name as the connection looked for it, for messages.
    static std::string socketName();

    wl_display* display() const { return display_; }
    wl_compositor* compositor() const { return compositor_; }
    wl_shm* shm() const { return shm_; }
    zwlr_layer_shell_v1* layerShell() const { return layerShell_; }
    xdg_wm_base* wmBase() const { return wmBase_; }
    wp_viewporter* viewporter() const { return viewporter_; }
    wp_fractional_scale_manager_v1* fractionalScale() const { return fractionalScale_; }
    wl_seat* seat() const { return seat_; }
    uint32_t seatCapabilities() const { return seatCapabilities_; }

    // The described outputs, in the order the compositor announced them.
    std::vector<Output*> outputs() const;
    // The output named `name`, or the first one when `name` is empty or unknown.
    Output* pick(const std::string& name) const;

    // Reported from the event loop.
    std::function<void(Output&)> outputAdded;    // once it is described
    std::function<void(Output&)> outputRemoved;  // just before it goes
    std::function<void()> lost;                  // the compositor went away
    std::function<void(uint32_t)> seatChanged;   // the seat's capabilities

    // Reads and dispatches events from now on, through Qt's loop.
    void watch();
    // Sends what is queued; what does not fit now goes once the socket can take it.
    void flush();
    // Calls `then` once the compositor has handled every request sent so far.
    void afterRoundTrip(std::function<void()> then);

private:
    WaylandDisplay() = default;
    void readEvents();
    void connectionLost();
    void bindGlobal(uint32_t name, const char* interface, uint32_t version);
    void removeGlobal(uint32_t name);
    void addOutput(uint32_t name, uint32_t version);
    void describeOutput(Output& o);
    void outputDone(Output& o);

    friend struct OutputListeners;
    friend struct RegistryListeners;

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    xdg_wm_base* wmBase_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale_ = nullptr;
    zxdg_output_manager_v1* xdgOutputs_ = nullptr;
    wl_seat* seat_ = nullptr;
    uint32_t seatCapabilities_ = 0;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::unique_ptr<QSocketNotifier> readable_, writable_;
    bool lost_ = false;
};

// Says once, on stderr, that the compositor went away; later calls, from any thread, say
// nothing but return only once the line is written.
void reportCompositorGone();

}  // namespace zp::wayland
