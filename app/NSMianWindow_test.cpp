#include "app/NSMianWindow.h"

#include <gtest/gtest.h>

namespace {

TEST(NSMianWindowTest, WindowOffersMinimiseAndCloseButNoZoomButton)
{
    NSMianWindow window;
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
}

} // namespace
