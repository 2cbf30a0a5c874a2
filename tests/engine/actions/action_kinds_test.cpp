// The kind table and factory, copies of every kind (reserved parts included), and the operations of
// profiles and of the profile list.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/engine/actions_fixture.h"
#include "engine/actions/actions_list.h"
#include "tests/support/temp_home.h"

using namespace nv;

namespace {

// Writes the action to an in-memory stream and returns the raw bytes, so two actions can be
// compared over everything they store, reserved parts included. The key is set before saving, and
// whoever reads the bytes back must set the same one, as the mail test below does.
std::string Saved(const TCustomAction& a) {
    auto s = TFileStreamEx::InMemory();
    s.key = kActionsListKey;
    a.SaveToStream(s);
    return s.Bytes();
}

TEST(ActionKinds, FactoryMakesEachKindWithTheConstructorDefaults) {
    for (const TActionKindInfo& k : ActionKinds()) {
        SCOPED_TRACE(k.ClassName);
        auto a = CreateActionByMethod(k.Id);
        EXPECT_EQ(a->GetMethodId(), k.Id);
        // Compares addresses, so Kind() has to return the table's own entry and not an equal copy.
        // This is also why the loop variable is a reference.
        EXPECT_EQ(&a->Kind(), &k);
        EXPECT_EQ(a->Params().Desc().Name, std::string(k.Record->Name));
        EXPECT_EQ(a->Name, "");
        EXPECT_EQ(a->BadList, 0);
        EXPECT_EQ(a->StartAfter, 1);
        EXPECT_EQ(a->RepeatCount, 1);
        EXPECT_EQ(a->ScheduleId, -1);
        EXPECT_FALSE(a->UseSchedule);
        EXPECT_EQ(a->PairedBadAction, 0);
        EXPECT_EQ(a->ConditionMode, 0);
        EXPECT_EQ(std::string(ActionMethodName(k.Id)), k.DisplayName);
    }
    // Valid ids run from 0 to 24. 25 is the first one past the end, and the name lookup answers
    // "unknown" for it where the factory throws.
    EXPECT_STREQ(ActionMethodName(0), "Show message");
    EXPECT_STREQ(ActionMethodName(5), "Send message to alphanumeric pager (TAP protocol)");
    EXPECT_STREQ(ActionMethodName(24), "Log Event");
    EXPECT_STREQ(ActionMethodName(25), "unknown");
    EXPECT_STREQ(ActionMethodName(-1), "unknown");
    for (int bad : {-1, 25, 255}) {
        try {
            CreateActionByMethod(bad);
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Unknown action method. File may be corrupted");
        }
    }
}

TEST(ActionKinds, StopAndStartServiceDeriveFromRestart) {
    auto stop = CreateActionByMethod(8);
    auto start = CreateActionByMethod(9);
    EXPECT_NE(dynamic_cast<TRestartServiceAction*>(stop.get()), nullptr);
    EXPECT_NE(dynamic_cast<TRestartServiceAction*>(start.get()), nullptr);
    // Stop and start are siblings: both pass as a restart action, but a start action must not pass
    // as a stop action.
    EXPECT_EQ(dynamic_cast<TStopServiceAction*>(start.get()), nullptr);
    EXPECT_EQ(dynamic_cast<TRestartServiceAction*>(CreateActionByMethod(11).get()), nullptr);
}

// Every kind from the Python-built file, every stored field non-zero.
std::vector<std::unique_ptr<TCustomAction>> LoadedKinds(TActionsList& list) {
    // The fixture is built once and shared by the tests calling this function, while the file is
    // written and loaded anew for each call.
    static const auto fx = nvtest::RunActionsFixture("v7");
    nvtest::TempHome home;
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the load opens the file.
    std::ofstream(home.File("a.lst"), std::ios::binary) << fx.File;
    list.LoadActionsFile(home.File("a.lst"), false);
    // Slots are indexed by method id, whichever list an action came from. A kind the file lacks
    // would leave its slot null, and the tests dereference slots unchecked.
    std::vector<std::unique_ptr<TCustomAction>> kinds(kActionKindsCount);
    TActionsProfile& p = *list.Item(0);
    for (int i = 0; i < p.BadCount(); ++i) kinds[p.BadAction(i)->GetMethodId()] = p.BadAction(i)->Clone(true);
    for (int i = 0; i < p.GoodCount(); ++i) kinds[p.GoodAction(i)->GetMethodId()] = p.GoodAction(i)->Clone(true);
    return kinds;
}

TEST(ActionKinds, CopiesCarryEveryFieldOfEveryKindReservedPartsIncluded) {
    TActionsList list;
    const auto kinds = LoadedKinds(list);
    const TActionsProfile& p = *list.Item(0);
    for (int i = 0; i < kActionKindsCount; ++i) {
        SCOPED_TRACE(i);
        // The fixture holds kinds 0 to 12 in the bad list and the rest in the good list, in id
        // order: kind 13 is GoodAction(0), kind 24 is GoodAction(11). The assertion below stops
        // the test if that layout changes.
        const TCustomAction& original = i < 13 ? *p.BadAction(i) : *p.GoodAction(i - 13);
        ASSERT_EQ(original.GetMethodId(), i);
        EXPECT_EQ(Saved(*kinds[i]), Saved(original));

        auto fresh = CreateActionByMethod(i);
        original.AssignTo(*fresh);
        EXPECT_EQ(Saved(*fresh), Saved(original));

        // Clone(false) keeps only the kind: the result must save to the same bytes as a newly made
        // action.
        auto empty = original.Clone(false);
        EXPECT_EQ(Saved(*empty), Saved(*CreateActionByMethod(i)));
    }
}

TEST(ActionKinds, MailReservedBlockIsStoredTwiceAndReadIntoOne) {
    TMailAction mail;
    // Sixteen different values, 0xA0 to 0xAF, so a shifted or reordered byte would show.
    for (size_t i = 0; i < 16; ++i) mail.Rec.Reserved.Bytes[i] = static_cast<uint8_t>(0xA0 + i);
    const std::string bytes = Saved(mail);
    const std::string block = bytes.substr(bytes.size() - 32);
    EXPECT_EQ(block.substr(0, 16), block.substr(16));
    // The cast is needed because plain char may be signed, and 0xA0 would then compare as a
    // negative number.
    EXPECT_EQ(static_cast<uint8_t>(block[0]), 0xA0);

    auto in = TFileStreamEx::FromBytes(bytes);
    in.key = kActionsListKey;
    TMailAction back;
    back.LoadFromStream(in);
    // Reaching the end proves that the load consumed both copies; reading just one would leave 16
    // bytes over.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back.Rec, mail.Rec);
}

TEST(ActionKinds, AssignToAnotherKindCopiesOnlyTheCommonFields) {
    TActionsList list;
    const auto kinds = LoadedKinds(list);
    // Across the service kinds the shared record goes along; elsewhere only the common fields.
    for (int from : {8, 9, 10}) {
        for (int to : {8, 9, 10}) {
            auto dest = CreateActionByMethod(to);
            kinds[from]->AssignTo(*dest);
            EXPECT_EQ(static_cast<TRestartServiceAction&>(*dest).Rec, static_cast<TRestartServiceAction&>(*kinds[from]).Rec);
        }
    }
    auto sound = CreateActionByMethod(1);
    kinds[13]->AssignTo(*sound);
    // The casts to the base record limit the comparison to the common fields. The sound action's
    // own record must still hold its defaults.
    EXPECT_EQ(static_cast<TActionCommonRec&>(*sound), static_cast<TActionCommonRec&>(*kinds[13]));
    EXPECT_EQ(static_cast<TSoundAction&>(*sound).Rec, TSoundActionRec{});
}

// Builds an action for the profile tests. paired is a 1-based position in the bad list, with 0 for
// none.
std::unique_ptr<TCustomAction> Action(int kind, bool bad, const std::string& name, int paired = 0,
                                      uint8_t mode = 0) {
    auto a = CreateActionByMethod(kind);
    a->Name = name;
    a->BadList = bad ? 1 : 0;
    a->PairedBadAction = paired;
    a->ConditionMode = mode;
    return a;
}

TEST(ActionsProfile, AddFindAndDeleteRenumberPairedActions) {
    TActionsProfile p;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.AddAction(Action(0, true, "b" + std::to_string(i + 1))), i);
    // Good actions are counted from 0 in their own list, so the index returned does not tell which
    // list an action went to.
    EXPECT_EQ(p.AddAction(Action(1, false, "g1", 2)), 0);
    EXPECT_EQ(p.AddAction(Action(1, false, "g2", 3)), 1);
    EXPECT_EQ(p.AddAction(Action(1, false, "g3", 1)), 2);
    EXPECT_EQ(p.AddAction(Action(1, false, "g4", 0)), 3);
    auto odd = Action(1, false, "odd");
    odd->BadList = 2;  // only 1 means the bad list
    EXPECT_EQ(p.AddAction(std::move(odd)), 4);
    EXPECT_EQ(p.BadCount(), 4);
    EXPECT_EQ(p.GoodCount(), 5);
    EXPECT_EQ(p.IndexOfAction(p.BadAction(2)), 2);
    EXPECT_EQ(p.IndexOfAction(p.GoodAction(3)), 3);
    TPopupAction stranger;
    EXPECT_EQ(p.IndexOfAction(&stranger), -1);

    // The index is 0-based while pairings are 1-based, so removing index 1 clears pairing 2, turns
    // 3 into 2 and leaves 1 alone.
    p.DeleteBadAction(1);  // "b2"
    ASSERT_EQ(p.BadCount(), 3);
    EXPECT_EQ(p.BadAction(1)->Name, "b3");
    EXPECT_EQ(p.GoodAction(0)->PairedBadAction, 0);  // pointed at the deleted one
    EXPECT_EQ(p.GoodAction(1)->PairedBadAction, 2);  // a later one moves up
    EXPECT_EQ(p.GoodAction(2)->PairedBadAction, 1);  // an earlier one stays
    EXPECT_EQ(p.GoodAction(3)->PairedBadAction, 0);

    p.DeleteGoodAction(0);
    EXPECT_EQ(p.GoodAction(0)->Name, "g2");
    EXPECT_FALSE(HasScheduledActions(p));
    // Condition mode 2 is what makes this action count as scheduled; the ones added before it all
    // have mode 0.
    p.AddAction(Action(2, false, "scheduled", 0, 2));
    EXPECT_TRUE(HasScheduledActions(p));
    p.Clear();
    EXPECT_EQ(p.BadCount() + p.GoodCount(), 0);
}

TEST(ActionsList, NamesAndIdsStayUnique) {
    TActionsList list;
    EXPECT_EQ(list.AddNew("Night"), 0);
    EXPECT_EQ(list.AddNew("Day"), 1);
    EXPECT_EQ(list.AddNew("DAY"), -1);
    EXPECT_EQ(list.Item(1)->Id, 2);
    EXPECT_EQ(list.LastId, 2);

    auto kept = std::make_unique<TActionsProfile>();
    kept->Name = "night";  // differs only in letter case
    kept->Id = 40;
    EXPECT_EQ(list.Add(std::move(kept), true), -1);
    ASSERT_NE(kept, nullptr);  // a refused profile stays with the caller
    kept->Name = "Weekend";
    kept->Id = 2;  // the id is taken
    EXPECT_EQ(list.Add(std::move(kept), true), -1);
    kept->Id = 40;
    EXPECT_EQ(list.Add(std::move(kept), true), 2);
    EXPECT_EQ(list.LastId, 40);
    auto low = std::make_unique<TActionsProfile>();
    low->Name = "Low";
    low->Id = 7;
    // An id below LastId is accepted if it is free, and LastId stays at 40, so the next new
    // profile gets 41 and not 8.
    EXPECT_EQ(list.Add(std::move(low), true), 3);
    EXPECT_EQ(list.LastId, 40);
    EXPECT_EQ(list.AddNew("Next"), 4);
    EXPECT_EQ(list.Item(4)->Id, 41);

    EXPECT_EQ(list.IndexOfName("WEEKEND"), 2);
    EXPECT_EQ(list.IndexOfID(7), 3);
    EXPECT_EQ(list.IndexOfID(99), -1);
    // Removes "Next" with id 41. LastId does not fall back, so the profile added next gets 42.
    list.Delete(4);
    EXPECT_EQ(list.AddNew("After delete"), 4);
    // This holds while LastId is below INT32_MAX; from there on, new profiles take the lowest free
    // ids.
    EXPECT_EQ(list.Item(4)->Id, 42);  // ids are never given out twice
}

TEST(ActionsList, SortsByNameIgnoringCaseAndListsScheduledProfiles) {
    TActionsList list;
    for (const char* n : {"beta", "Alpha", "gamma", "ALPHA2", "Zulu"}) list.AddNew(n);
    // Index 2 is "gamma" only while the list is in insertion order, so this has to come before the
    // sort.
    list.Item(2)->AddAction(Action(0, true, "x", 0, 2));
    list.SortByName();
    // The old entry shows that GetNames replaces the vector's contents and does not append to
    // them.
    std::vector<std::string> names{"stale"};
    list.GetNames(names, false);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "gamma", "Zulu"}));
    list.GetNames(names, true);
    EXPECT_EQ(names, (std::vector<std::string>{"gamma"}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
