#include "tests/support/qt_app.h"

#include <QGuiApplication>
#include <QWidget>
#include <gtest/gtest.h>

// The window tests rely on the offscreen platform: a shown widget gets a size and can be grabbed.
TEST(QtAppTest, OffscreenWidgetsCanBeShownAndGrabbed) {
    nvtest::QtApp();
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
    QWidget w;
    w.resize(120, 80);
    w.show();
    EXPECT_FALSE(w.grab().isNull());
}
