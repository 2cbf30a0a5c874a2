#include "core/lists/global_lists.h"

#include <gtest/gtest.h>

#include "core/lists/holiday_list.h"
#include "core/lists/mail_list.h"
#include "core/lists/agent_list.h"
#include "core/lists/palette_list.h"
#include "core/lists/proxy_list.h"
#include "core/lists/report_list.h"
#include "core/lists/schedule_list.h"
#include "core/lists/user_list.h"

using namespace nv;

TEST(GlobalLists, CreatedTogetherAndFreedTogether) {
    EXPECT_EQ(MailsList, nullptr);  // nothing is made by static constructors
    CreateGlobalLists();
    ASSERT_NE(MailsList, nullptr);
    EXPECT_NE(HolidaysList, nullptr);
    EXPECT_NE(SchedulesList, nullptr);
    EXPECT_NE(ReportsList, nullptr);
    EXPECT_NE(ProxiesList, nullptr);
    EXPECT_NE(UsersList, nullptr);
    EXPECT_NE(AgentsList, nullptr);
    ASSERT_NE(PalettesList, nullptr);
    ASSERT_EQ(PalettesList->Count(), 1);  // the built-in palette before any file is read
    EXPECT_EQ(PalettesList->Item(0)->Name, "<Default>");
    EXPECT_EQ(CurrentUserID, -1);
    EXPECT_EQ(TempUserID, -1);
    TMailsList* mails = MailsList;
    CreateGlobalLists();  // a second call keeps the lists
    EXPECT_EQ(MailsList, mails);
    DestroyGlobalLists();
    EXPECT_EQ(MailsList, nullptr);
    EXPECT_EQ(PalettesList, nullptr);
    EXPECT_EQ(AgentsList, nullptr);
    EXPECT_TRUE(IsScheduleActive(1));  // without lists nothing is blocked
}
