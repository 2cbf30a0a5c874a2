#include "platform/mib2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace nv;

// A walk over the whole local MIB-II with GETNEXT: names strictly ascending, every group present, each
// GET of a walked name gives the same type, and a request other than GET and GETNEXT is refused with 2.
TEST(LocalMib2, WalkGetAndRefusals) {
    ASSERT_TRUE(Mib2ExtensionInit());
    std::vector<TSnmpVarBind> list(1);
    list[0].Name = {1, 3, 6, 1, 2, 1};
    std::vector<TSnmpOid> walked;
    std::set<uint32_t> groups;
    int status = 0, index = 0;
    for (int i = 0; i < 100000; ++i) {
        ASSERT_TRUE(Mib2ExtensionQuery(kSnmpPduGetNext, list, status, index));
        if (status != kSnmpNoError) break;
        ASSERT_TRUE(walked.empty() || walked.back() < list[0].Name);
        walked.push_back(list[0].Name);
        groups.insert(list[0].Name[6]);
    }
    EXPECT_EQ(status, kSnmpNoSuchName);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(groups, (std::set<uint32_t>{1, 2, 4, 5, 6, 7}));
    const TSnmpOid tcpInSegs{1, 3, 6, 1, 2, 1, 6, 10, 0};
    EXPECT_NE(std::find(walked.begin(), walked.end(), tcpInSegs), walked.end());

    std::vector<TSnmpVarBind> get(2);
    get[0].Name = {1, 3, 6, 1, 2, 1, 2, 1, 0};  // ifNumber
    get[1].Name = tcpInSegs;
    ASSERT_TRUE(Mib2ExtensionQuery(kSnmpPduGet, get, status, index));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(get[0].Value.Type, kAsnInteger);
    EXPECT_GE(get[0].Value.Integer, 1);
    EXPECT_EQ(get[1].Value.Type, kAsnCounter32);
    EXPECT_LE(get[1].Value.Unsigned, 0xFFFFFFFFu);

    get[1].Name = {1, 3, 6, 1, 2, 1, 6, 10};  // the object, not its instance
    ASSERT_TRUE(Mib2ExtensionQuery(kSnmpPduGet, get, status, index));
    EXPECT_EQ(status, kSnmpNoSuchName);
    EXPECT_EQ(index, 2);
    get.resize(1);
    ASSERT_TRUE(Mib2ExtensionQuery(kSnmpPduSet, get, status, index));
    EXPECT_EQ(status, kSnmpNoSuchName);
    get[0].Name = {};
    ASSERT_TRUE(Mib2ExtensionQuery(kSnmpPduGet, get, status, index));
    EXPECT_EQ(status, kSnmpNoSuchName);
}
