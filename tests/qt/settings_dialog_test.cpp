// The settings dialog's widgets at 96 and 144 dpi: the speed's controls stand exactly where
// the dialog without the pictures' group put them, with the same texts and font, and the
// group's widgets lie inside the grown client area, each of its kind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/qt/settings_dialog.h"
#include "settings/form2.h"

namespace zp::test {
namespace {

// The dialog as it was designed before the pictures' group: its first six controls and
// its first client area.
DialogDescription speedOnly() {
    DialogDescription d = Form2_Description();
    d.controls.resize(6);
    d.clientHeight = 2550;
    return d;
}

struct Built {
    std::unique_ptr<qt::SettingsDialog> dialog;
    std::vector<QWidget*> byId;
};

Built build(const DialogDescription& d, double dpi) {
    qt::SettingsDialog::Reports none{[](int) {}, [](int) {}, [](DialogKey) {}, [] {}};
    Built b{std::make_unique<qt::SettingsDialog>(d, none, dpi), {}};
    // The widgets in the order they were made, which is the description's.
    for (QWidget* w : b.dialog->findChildren<QWidget*>())
        if (w->parentWidget() == b.dialog.get() || w->parentWidget()->parentWidget() == b.dialog.get())
            b.byId.push_back(w);
    return b;
}

// A widget's rectangle in the dialog's client area, with its text.
struct Placed {
    QRect rect;
    QString text;
    QFont font;
    bool operator==(const Placed&) const = default;
};
Placed placed(const Built& b, int id) {
    QWidget* w = b.byId.at(static_cast<size_t>(id));
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
    return {QRect(w->mapTo(b.dialog.get(), QPoint(0, 0)), w->size()), text, w->font()};
}

TEST(QtSettingsDialog, TheSpeedsControlsStandWhereTheyStoodAt96And144Dpi) {
    for (double dpi : {96.0, 144.0}) {
        SCOPED_TRACE(dpi);
        const Built before = build(speedOnly(), dpi);
        const Built after = build(Form2_Description(), dpi);
        ASSERT_EQ(before.byId.size(), 6u);
        ASSERT_EQ(after.byId.size(), Form2_Description().controls.size());
        for (int id = 0; id < 6; ++id) {
            SCOPED_TRACE(id);
            EXPECT_EQ(placed(after, id), placed(before, id));
        }
        // OK at its twips, 3525, 360 and 1440 x 500.
        const auto px = [dpi](int twips) { return twipsToPixels(twips, dpi); };
        EXPECT_EQ(placed(after, 0).rect, QRect(px(3525), px(360), px(1440), px(500)));
        // Only taller.
        EXPECT_EQ(after.dialog->width(), before.dialog->width());
        EXPECT_EQ(after.dialog->height(), px(Form2_Description().clientHeight));
        EXPECT_GT(after.dialog->height(), before.dialog->height());
    }
}

TEST(QtSettingsDialog, ThePicturesGroupIsMadeOfItsKindsInsideTheClientArea) {
    const DialogDescription& d = Form2_Description();
    const Built b = build(d, 96);
    const QRect client(QPoint(0, 0), b.dialog->size());
    for (const ControlDescription& c : d.controls) {
        SCOPED_TRACE(c.name);
        QWidget* w = b.byId.at(static_cast<size_t>(c.id));
        EXPECT_TRUE(client.contains(placed(b, c.id).rect));
        switch (c.kind) {
            case ControlKind::CheckBox: EXPECT_TRUE(qobject_cast<QCheckBox*>(w)); break;
            case ControlKind::ReadOnlyText:
                ASSERT_TRUE(qobject_cast<QLineEdit*>(w));
                EXPECT_TRUE(qobject_cast<QLineEdit*>(w)->isReadOnly());
                EXPECT_EQ(w->focusPolicy(), Qt::StrongFocus);
                break;
            case ControlKind::PushButton: EXPECT_TRUE(qobject_cast<QPushButton*>(w)); break;
            case ControlKind::OptionButton: EXPECT_TRUE(qobject_cast<QRadioButton*>(w)); break;
            case ControlKind::Frame: EXPECT_EQ(w->focusPolicy(), Qt::NoFocus); break;
        }
    }
    // A check shows only when told; text and enabled state as the session sets them.
    auto* cells = qobject_cast<QCheckBox*>(b.byId.at(10));
    cells->click();
    EXPECT_FALSE(cells->isChecked());
    b.dialog->setChecked(10, true);
    EXPECT_TRUE(cells->isChecked());
    b.dialog->setText(7, "/home/someone/写真");
    EXPECT_EQ(qobject_cast<QLineEdit*>(b.byId.at(7))->text(), "/home/someone/写真");
    b.dialog->setControlEnabled(8, false);
    EXPECT_FALSE(b.byId.at(8)->isEnabled());
}

// The arrows move the cursor in the folder's text; the other keys of the dialog, there as
// anywhere, go to the session.
TEST(QtSettingsDialog, InTheFoldersTextTheArrowsAreTheTextsAndTabIsTheDialogs) {
    std::vector<DialogKey> keys;
    qt::SettingsDialog::Reports reports{[](int) {}, [](int) {}, [&](DialogKey k) { keys.push_back(k); }, [] {}};
    qt::SettingsDialog dialog(Form2_Description(), reports, 96);
    QLineEdit* text = nullptr;
    for (QLineEdit* t : dialog.findChildren<QLineEdit*>()) text = t;
    ASSERT_TRUE(text);
    dialog.setText(7, "/home/someone/photos");
    ASSERT_EQ(text->cursorPosition(), 20);  // the end shows
    auto press = [&](int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier), up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(text, &down);
        QApplication::sendEvent(text, &up);
    };
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_EQ(text->cursorPosition(), 18);
    EXPECT_TRUE(keys.empty());
    press(Qt::Key_Tab);
    press(Qt::Key_Space);
    EXPECT_EQ(keys, (std::vector<DialogKey>{DialogKey::Tab, DialogKey::Space}));
    EXPECT_EQ(text->text(), "/home/someone/photos");  // read-only
}

}  // namespace
}  // namespace zp::test

int main(int argc, char** argv) {
    // No display needed, whatever the environment offers.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
