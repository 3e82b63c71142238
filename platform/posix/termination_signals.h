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

signals:
    void terminationRequested();

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zp::qt
