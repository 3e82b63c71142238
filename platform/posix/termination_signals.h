#pragma once
#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace zp::qt {

// SIGTERM, SIGINT and SIGHUP turned into a Qt signal on the event thread, through a
// self-pipe: the handler only notes the signal and writes a byte, the notifier delivers
// it between events. The handler stays for the rest of the process, so signals that come
// while the program cleans up neither interrupt the clean-up nor get lost.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    TerminationSignals();
    ~TerminationSignals() override;

    // The first termination signal received, 0 for none.
    static int received();
    // Once the clean-up is done: ends the process by the first signal received, with its
    // default action, as a process that did not handle it would end. Returns when none came.
    static void endByReceivedSignal();

    // A signal ends the process within kForcedEndMs even when the event thread is stuck
    // in a file operation (a settings file on a dead mount, an fsync that does not return)
    // and never gets to it: a thread of its own then shuts the sockets given here (so the
    // display server takes the windows away even while a stuck thread keeps the process)
    // and ends the process by the signal.
    static constexpr int kForcedEndMs = 800;
    static void shutOnForcedEnd(int socket);
    // The event loop has returned: what is left of ending takes no file operation.
    static void eventLoopEnded();

signals:
    void terminationRequested();

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zp::qt
