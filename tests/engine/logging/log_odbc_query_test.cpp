// The ODBC log's statement: test macros in any letter case, each inserted value one SQL literal.
#include <gtest/gtest.h>

#include "engine/logging/log_odbc.h"
#include "tests/support/log_fixture.h"

namespace {

class OdbcLogQueryTest : public nvtest::LogFixture {};

TEST_F(OdbcLogQueryTest, DefaultQueryQuotesEveryValue) {
    nv::TPingTest t;
    SetResult(t, "O'Brien's box", 2, "x'); drop table nvlog; --");
    const std::string query = nv::TLoggingSettings().odbcLogSQLQuery;
    EXPECT_EQ(query,
              "Insert into nvlog (time, testname, status, reply) VALUES (%DateTime%, '%TestName%', '%Status%', "
              "'%Reply%')");
    EXPECT_EQ(nv::ExpandOdbcLogQuery(query, t),
              "Insert into nvlog (time, testname, status, reply) VALUES (15/03/2026 14:05:09, 'O''Brien''s box', "
              "'No answer', 'x''); drop table nvlog; --')");
}

TEST_F(OdbcLogQueryTest, MacrosInAnyCaseAndSubstitutedReply) {
    nv::TPingTest t;
    SetResult(t, "web", 1, "a|b");
    t.Disabled = true;
    settings.Misc.SubstituteFieldFrom = "|";
    settings.Misc.SubstituteFieldTo = "'";
    Publish();
    EXPECT_EQ(nv::ExpandOdbcLogQuery("%testname%/%TESTNAME%/%status%/%reply%/%Replies%/%DATE", t),
              "web/web/Disabled/a''b/%Replies%/%DATE");
    // A value is not searched again for the macro that put it there.
    SetResult(t, "%TestName%", 1, "");
    EXPECT_EQ(nv::ExpandOdbcLogQuery("'%TestName%'", t), "'%TestName%'");
}

}  // namespace
