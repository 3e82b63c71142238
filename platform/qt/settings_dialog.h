#pragma once
#include <QWidget>
#include <functional>
#include <map>

#include "ui/dialog_description.h"

class QAbstractButton;

namespace zp::qt {

// A dialog built as native widgets from its description: positions and sizes in twips,
// turned into pixels at the screen's logical dots per inch. It reports focus changes,
// clicks and its close box by the description's ids, and shows the checks it is told:
// which option is selected is the session's business, never Qt's.
//
// Keys as in a Windows dialog: Tab and Shift+Tab go round the controls in focus order,
// entering an option group at its selected option; the arrow keys move the focus round
// the options of a group. Neither Enter nor Esc clicks anything: there is no default or
// cancel button.
class SettingsDialog final : public QWidget {
    Q_OBJECT
public:
    struct Reports {
        std::function<void(int id)> focused, clicked;
        std::function<void()> closing;
    };

    SettingsDialog(const DialogDescription& description, Reports reports);

    void focusControl(int id);
    void setChecked(int id, bool checked);

    // The logical dots per inch that turn twips into pixels.
    static double logicalDpi();

protected:
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    QFont dialogFont() const;
    int px(int twips) const;
    void moveInGroup(int id, int step);
    std::vector<int> tabStops() const;

    DialogDescription description_;
    Reports reports_;
    double dpi_;
    std::map<int, QWidget*> widgets_;  // by id
};

}  // namespace zp::qt
