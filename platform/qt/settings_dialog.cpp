#include "platform/qt/settings_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>
#include <optional>

namespace zp::qt {

namespace {

// An option button whose check only the session sets: a click reports itself and leaves
// the check alone (a plain Qt radio button outside an exclusive group would toggle off).
class OptionButton final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override {}
};

// A check box the same way: the session turns its check over.
class CheckBox final : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {}
};

bool isArrow(int key) { return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right; }

// The dialog's keys among Qt's; a held Enter, Space or Esc clicks once.
std::optional<DialogKey> dialogKeyOf(const QKeyEvent& e) {
    const bool once = !e.isAutoRepeat();
    switch (e.key()) {
        case Qt::Key_Tab: return e.modifiers() & Qt::ShiftModifier ? DialogKey::BackTab : DialogKey::Tab;
        case Qt::Key_Backtab: return DialogKey::BackTab;
        case Qt::Key_Up: return DialogKey::Up;
        case Qt::Key_Down: return DialogKey::Down;
        case Qt::Key_Left: return DialogKey::Left;
        case Qt::Key_Right: return DialogKey::Right;
        case Qt::Key_Return: case Qt::Key_Enter: if (once) return DialogKey::Enter; break;
        case Qt::Key_Space: if (once) return DialogKey::Space; break;
        case Qt::Key_Escape: if (once) return DialogKey::Escape; break;
        default: break;
    }
    return std::nullopt;
}

bool isDialogKey(int key) {
    switch (key) {
        case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left:
        case Qt::Key_Right: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Space: case Qt::Key_Escape:
            return true;
        default:
            return false;
    }
}

// A frame as the dialog was designed with: a thin line round the controls, broken at the
// top by the caption, on the frame's own background (the style's group box would shade it).
class CaptionFrame final : public QWidget {
public:
    CaptionFrame(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        const QFontMetrics fm(font());
        const int line = fm.height() / 2;
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(QRect(0, line, width() - 1, height() - line - 1));
        const QRect text(fm.averageCharWidth(), 0, fm.horizontalAdvance(caption_) + 4, fm.height());
        p.fillRect(text, palette().color(QPalette::Window));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(text, Qt::AlignCenter, caption_);
    }

private:
    QString caption_;
};

QColor colourOf(uint32_t bgr) { return QColor::fromRgb(bgrToRgb(bgr)); }

// Japanese gothic faces to stand in for the designed one where it is not installed; the
// first is what scripts/install-deps installs.
const QStringList kGothicFallbacks = {"IPAGothic", "IPAexGothic", "Noto Sans CJK JP", "Noto Sans Mono CJK JP",
                                      "VL Gothic", "TakaoGothic"};

}  // namespace

double SettingsDialog::logicalDpi() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInchY() : 96.0;
}

SettingsDialog::SettingsDialog(const DialogDescription& description, Reports reports, double dpi)
    : description_(description), reports_(std::move(reports)), dpi_(dpi) {
    build();
}

int SettingsDialog::px(int twips) const { return twipsToPixels(twips, dpi_); }

QFont SettingsDialog::dialogFont() const {
    const QString face = QString::fromStdString(description_.font.face);
    QFont::insertSubstitutions(face, kGothicFallbacks);
    QFont f(face);
    f.setPointSizeF(description_.font.points);
    f.setWeight(static_cast<QFont::Weight>(description_.font.weight));
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    return f;
}

void SettingsDialog::build() {
    // A plain window, not a QDialog, which would take Esc as a click on Cancel. A fixed
    // single border: title and close box, no minimize or maximize box, no resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QString::fromStdString(description_.title));
    setFont(dialogFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colourOf(description_.backColor));
    setPalette(pal);
    setAutoFillBackground(true);

    for (const ControlDescription& c : description_.controls) {
        QWidget* parent = c.container >= 0 ? widgets_.at(c.container) : this;
        const QString caption = QString::fromStdString(c.caption);
        QWidget* w = nullptr;
        switch (c.kind) {
            case ControlKind::PushButton: {
                auto* b = new QPushButton(caption, parent);
                b->setAutoDefault(false);
                b->setDefault(false);
                connect(b, &QAbstractButton::clicked, this, [this, id = c.id] { reports_.clicked(id); });
                w = b;
                break;
            }
            case ControlKind::Frame:
                w = new CaptionFrame(caption, parent);
                w->setFocusPolicy(Qt::NoFocus);
                break;
            case ControlKind::OptionButton: {
                auto* o = new OptionButton(caption, parent);
                o->setAutoExclusive(false);
                connect(o, &QAbstractButton::clicked, this, [this, id = c.id] { reports_.clicked(id); });
                w = o;
                break;
            }
            case ControlKind::CheckBox: {
                auto* b = new CheckBox(caption, parent);
                connect(b, &QAbstractButton::clicked, this, [this, id = c.id] { reports_.clicked(id); });
                w = b;
                break;
            }
            case ControlKind::ReadOnlyText: {
                auto* t = new QLineEdit(caption, parent);
                t->setReadOnly(true);
                t->setFocusPolicy(Qt::StrongFocus);
                w = t;
                break;
            }
        }
        w->setEnabled(c.enabled);
        // Positions count from the container's top-left corner, caption included.
        w->setGeometry(px(c.left), px(c.top), px(c.width), px(c.height));
        QPalette p = w->palette();
        if (c.textColor != kSysWindowText) {
            p.setColor(QPalette::WindowText, colourOf(c.textColor));
            p.setColor(QPalette::ButtonText, colourOf(c.textColor));
        }
        // The push buttons' 0x80000005 is the system's; they keep the style's face.
        if (c.backColor != kSysWindowBackground) {
            // Option buttons fill with the button role, frames with the window role.
            p.setColor(QPalette::Window, colourOf(c.backColor));
            p.setColor(QPalette::Button, colourOf(c.backColor));
            w->setAutoFillBackground(true);
        }
        w->setPalette(p);
        if (c.kind != ControlKind::Frame) w->installEventFilter(this);
        widgets_[c.id] = w;
    }

    // Keys pressed while the dialog itself has the focus are the dialog's too.
    installEventFilter(this);

    // The tab order as designed, for whoever walks Qt's focus chain.
    const std::vector<int> order = description_.focusOrder();
    for (size_t i = 1; i < order.size(); ++i) setTabOrder(widgets_.at(order[i - 1]), widgets_.at(order[i]));

    // The client area's place and size as designed; nothing centres it.
    setGeometry(px(description_.clientLeft), px(description_.clientTop), px(description_.clientWidth),
                px(description_.clientHeight));
    setFixedSize(px(description_.clientWidth), px(description_.clientHeight));
}

void SettingsDialog::focusControl(int id) {
    auto it = widgets_.find(id);
    if (it == widgets_.end()) return;
    if (!isActiveWindow()) activateWindow();
    it->second->setFocus(Qt::OtherFocusReason);
}

void SettingsDialog::setChecked(int id, bool checked) {
    auto it = widgets_.find(id);
    if (it == widgets_.end()) return;
    if (auto* b = qobject_cast<QAbstractButton*>(it->second)) b->setChecked(checked);
}

void SettingsDialog::setText(int id, const QString& text) {
    auto it = widgets_.find(id);
    if (it == widgets_.end()) return;
    if (auto* t = qobject_cast<QLineEdit*>(it->second)) {
        t->setText(text);
        t->setCursorPosition(static_cast<int>(text.size()));  // a long path shows its end, the folder's own name
    } else if (auto* b = qobject_cast<QAbstractButton*>(it->second)) {
        b->setText(text);
    }
}

void SettingsDialog::setControlEnabled(int id, bool enabled) {
    auto it = widgets_.find(id);
    if (it != widgets_.end()) it->second->setEnabled(enabled);
}

// Tab reaches here when no control has the focus; the session says where it goes.
bool SettingsDialog::focusNextPrevChild(bool next) {
    reports_.key(next ? DialogKey::Tab : DialogKey::BackTab);
    return true;
}

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto& k = *static_cast<QKeyEvent*>(event);
        if (!isDialogKey(k.key())) return QWidget::eventFilter(watched, event);
        // In a line of text the arrows move its cursor.
        if (isArrow(k.key()) && qobject_cast<QLineEdit*>(watched)) return QWidget::eventFilter(watched, event);
        // Taken from the widgets, which would move the focus or click by Qt's rules.
        if (event->type() == QEvent::KeyPress)
            if (const auto key = dialogKeyOf(k)) reports_.key(*key);
        return true;
    }
    if (event->type() == QEvent::FocusIn) {
        for (const auto& [id, w] : widgets_)
            if (w == watched) reports_.focused(id);
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsDialog::closeEvent(QCloseEvent* event) {
    event->accept();
    reports_.closing();
}

}  // namespace zp::qt
