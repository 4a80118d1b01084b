/*
 * Checks the layout of the information group box in its fullest state, with the results button
 * shown and the start button reading "ПРОДОЛЖИТЬ". Every visible named control must lie inside the
 * box's contents rectangle, keep its caption or picture whole and overlap no other control. Fixed
 * sizes and the top-to-bottom order of the button column are checked too. Two smaller tests check
 * that showing the hidden results button leaves BNext where it was, and that the start button's
 * green picture is drawn in its right third.
 */
#include "fixtures/InfoPageFixture.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>

using namespace limentor;
using namespace limentor::test;

namespace {

// The visible controls of the box, by their place in the box.
QList<QWidget*> visibleControls(QGroupBox* box)
{
    // findChildren searches the whole subtree, so controls nested in inner containers are
    // collected too; the order is the one findChildren returns.
    QList<QWidget*> result;
    for (QWidget* w : box->findChildren<QWidget*>()) {
        // Hidden, unnamed and Qt's own "qt_"-named helper widgets are skipped, so only the page's
        // own controls are measured.
        if (!w->isVisible() || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // The consent checkbox is counted through QAbstractButton, as the push buttons are.
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)
            || qobject_cast<QComboBox*>(w))
            result.append(w);
    }
    return result;
}

// Maps the widget's origin into box coordinates, so controls at any nesting depth are compared in
// one frame.
QRect inBox(QWidget* w, QWidget* box) { return QRect(w->mapTo(box, QPoint(0, 0)), w->size()); }

} // namespace

TEST_F(InfoPageFixture, EverythingFitsTheBoxUnclipped)
{
    // The fullest state: a teacher with an unfinished interview is open, so
    // BResults is shown and BNext reads "ПРОДОЛЖИТЬ".
    folder.write(QStringLiteral("teacher.xml"),
                 teacherXml("<results max_id=\"1\"><result id=\"1\" date=\"02.03.2024\" upload_is=\"0\" "
                            "end_is=\"0\"><result_blocks/></result></results>"));
    // chosenFile is the path the fixture's open dialog returns, so clicking BOpen loads this file.
    chosenFile = folder.file(QStringLiteral("teacher.xml"));
    click(button("BOpen"));
    ASSERT_EQ(button("BNext")->text(), QStringLiteral("ПРОДОЛЖИТЬ"));
    ASSERT_TRUE(button("BResults")->isVisible());
    // Lets pending layout requests run after BResults appears, before anything is measured.
    QCoreApplication::processEvents();

    QGroupBox* box = form->gb_info;

    EXPECT_EQ(box->size(), QSize(796, 226));
    // A minimum size hint within 796×226 shows that the layout itself needs no more room than the
    // box has.
    const QSize needed = box->minimumSizeHint();
    EXPECT_LE(needed.width(), 796);
    EXPECT_LE(needed.height(), 226);

    const QList<QWidget*> controls = visibleControls(box);
    ASSERT_EQ(controls.size(), 24); // 8 labels, 10 editors, 6 buttons and the consent
    const QRect inside = box->contentsRect();
    for (QWidget* w : controls) {
        const QRect r = inBox(w, box);
        EXPECT_TRUE(inside.contains(r)) << w->objectName().toStdString();
        // Captions are never cut; a picture-only button shows its whole picture.
        const auto* b = qobject_cast<QAbstractButton*>(w);
        if (b && b->text().isEmpty()) {
            // The 4 pixels leave a 2-pixel margin on each side of the icon; a button narrower than
            // that would crop its picture.
            EXPECT_LE(b->iconSize().width() + 4, b->width()) << w->objectName().toStdString();
            EXPECT_LE(b->iconSize().height() + 4, b->height()) << w->objectName().toStdString();
        } else if (b || qobject_cast<QLabel*>(w)) {
            // A width below the size hint would make the caption elided or cut.
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
            EXPECT_GE(w->height(), w->minimumSizeHint().height()) << w->objectName().toStdString();
        }
        // Pairs where one control contains the other are exempt, because a child always lies
        // inside its parent; every other pair is checked in both orders.
        for (QWidget* other : controls)
            if (other != w && !w->isAncestorOf(other) && !other->isAncestorOf(w)) {
                EXPECT_FALSE(r.intersects(inBox(other, box)))
                    << w->objectName().toStdString() << " / " << other->objectName().toStdString();
            }
    }
    // A whole date fits beside the drop-down arrow.
    for (const char* name : {"dt_now", "dt_next"})
        EXPECT_GE(date(name)->width(), date(name)->sizeHint().width()) << name;

    // The sizes the page is drawn with.
    for (const char* name : {"BOpen", "BAnaliz", "BResults", "BNext"})
        EXPECT_EQ(button(name)->size(), QSize(150, 32)) << name;
    for (const char* name : {"lastname", "firstname", "fathername"})
        EXPECT_EQ(edit(name)->width(), 150) << name;
    EXPECT_EQ(list("discipline")->width(), 462);
    // The button column, top to bottom.
    EXPECT_LT(button("BOpen")->y(), button("BAnaliz")->y());
    EXPECT_LT(button("BAnaliz")->y(), button("BResults")->y());
    EXPECT_LT(button("BResults")->y(), button("BNext")->y());
}

TEST_F(InfoPageFixture, HiddenResultsButtonKeepsItsPlace)
{
    // BResults starts hidden; the position taken here is later compared with the one after it is
    // shown.
    const QPoint next = button("BNext")->pos();
    button("BResults")->show();
    QCoreApplication::processEvents();
    // An unchanged position shows that the layout already kept room for the hidden button.
    EXPECT_EQ(button("BNext")->pos(), next);
}

TEST_F(InfoPageFixture, StartPictureStandsRightOfTheCaption)
{
    QPushButton* next = button("BNext");
    // Enabled, so the picture is drawn in its normal colours rather than the disabled, greyed
    // ones.
    next->setEnabled(true);
    const QImage image = next->grab().toImage();
    // The arrow is the only green on the button.
    long long sumX = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts as green only when its green channel exceeds both red and blue by
            // more than 40.
            if (c.green() > c.red() + 40 && c.green() > c.blue() + 40) {
                sumX += x;
                ++count;
            }
        }
    // More than 20 green pixels are needed, so the mean is not taken over a few stray anti-aliased
    // pixels.
    ASSERT_GT(count, 20);
    // The mean x of the green pixels must lie in the right third; for a 150-pixel-wide grab it
    // must exceed 100.
    EXPECT_GT(sumX / count, image.width() * 2 / 3);
}
