#pragma once
#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace zp::qt {

// SIGTERM, SIGINT and SIGHUP turned into a Qt signal on the event thread, through a
// self-pipe: the handler only writes a byte, the notifier delivers it between events.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    TerminationSignals();
    ~TerminationSignals() override;

signals:
    void terminationRequested();

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zp::qt
