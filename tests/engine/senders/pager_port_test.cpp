// The port name of the pager actions and the device it stands for.
#include <gtest/gtest.h>

#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "engine/senders/pager_port.h"

using namespace nv;

// The port name is checked in both directions, from settings to name and from name back to device.
// A fixed port wins over the chosen device; otherwise the name is TAPI plus the device's place in
// the list, counted from 1, so the third of three gives TAPI3.
TEST(PagerPort, FixedPortFirstThenThePlaceOfTheDeviceInTheList) {
    const TSettings saved = *Settings();
    SetPagingDeviceNames({"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"});
    struct Case {
        const char* fixed;
        const char* device;
        const char* port;
    };
    for (const Case& c : {Case{"", "/dev/ttyUSB0", "TAPI3"}, Case{"", "/dev/ttyS0", "TAPI1"},
                          Case{"", "/dev/ttyACM7", "TAPI"}, Case{"", "", "TAPI"},
                          Case{"/dev/ttyS4", "/dev/ttyUSB0", "/dev/ttyS4"}}) {
        TSettings s = saved;
        s.Misc.FixedPagingPort = c.fixed;
        s.Pagers.pgDevice = c.device;
        PublishSettings(s);
        EXPECT_EQ(GetPagerPort(), c.port) << c.fixed << " " << c.device;
    }
    EXPECT_EQ(PagerPortDevice("TAPI3"), "/dev/ttyUSB0");
    EXPECT_EQ(PagerPortDevice("TAPI1"), "/dev/ttyS0");
    // A bare TAPI carries no place, and 4 and 0 lie outside places 1 to 3, so no device comes
    // back.
    EXPECT_EQ(PagerPortDevice("TAPI"), "");
    EXPECT_EQ(PagerPortDevice("TAPI4"), "");
    EXPECT_EQ(PagerPortDevice("TAPI0"), "");
    EXPECT_EQ(PagerPortDevice("/dev/ttyS4"), "/dev/ttyS4");
    SetPagingDeviceNames({});
    PublishSettings(saved);
}
