#pragma once
#include <QWidget>
#include <functional>
#include <map>

#include "ui/dialog_description.h"
#include "ui/dialog_keyboard.h"

class QAbstractButton;

namespace zp::qt {

// A dialog built as native widgets from its description: positions and sizes in twips,
// turned into pixels at the screen's logical dots per inch. It reports focus changes,
// clicks, the dialog's keys (Tab, arrows, Enter, Space, Esc, see DialogKeyboard) and its
// close box by the description's ids, and shows the focus and checks it is told: what a
// key does and which option is selected are the session's business, never Qt's.
class SettingsDialog final : public QWidget {
    Q_OBJECT
public:
    struct Reports {
        std::function<void(int id)> focused, clicked;
        std::function<void(DialogKey key)> key;
        std::function<void()> closing;
    };

    // `dpi` turns the description's twips into pixels: the screen's, unless told otherwise.
    SettingsDialog(const DialogDescription& description, Reports reports, double dpi = logicalDpi());

    void focusControl(int id);
    void setChecked(int id, bool checked);
    void setText(int id, const QString& text);
    void setControlEnabled(int id, bool enabled);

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

    DialogDescription description_;
    Reports reports_;
    double dpi_;
    std::map<int, QWidget*> widgets_;  // by id
};

}  // namespace zp::qt
