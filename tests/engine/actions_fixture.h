/*
 * Runs a Python script that builds an actions file and describes its contents, then compares a
 * loaded list with that description. RunActionsFixture parses the script's output into the file's
 * bytes and a tree of profiles, actions and fields. A test loads those bytes into a TActionsList
 * and hands both to ExpectProfiles, which walks the tree and calls ExpectField for each field.
 * Expected values stay text until they are compared, so the field's kind decides how they are
 * read.
 */
#pragma once
// actions.lst files built by tests/support/actions_file_fixture.py (Python struct, independent of our
// reader and writer) and the profiles they are expected to load as.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/actions/actions_list.h"
#include "tests/support/list_file_py.h"
#include "tests/support/run_tool.h"

namespace nvtest {

// Kind says how Value is written: "s" and "r" are text in hex, "d" is a floating-point number, and
// anything else is read as an integer.
struct TExpectedField {
    std::string Name, Kind, Value;
};
struct TExpectedAction {
    bool Bad = false;
    int Kind = -1;
    std::vector<TExpectedField> Fields;
};
struct TExpectedProfile {
    int32_t Id = 0;
    std::string Name;
    int BadCount = 0, GoodCount = 0;
    std::vector<TExpectedAction> Actions;  // bad ones first
};
struct TActionsFixture {
    std::string File;
    int32_t LastId = 0;
    std::vector<TExpectedProfile> Profiles;
};

inline TActionsFixture RunActionsFixture(const std::string& mode, int mailTemplate = 0) {
    std::ifstream script(std::string(NV_SOURCE_DIR) + "/tests/support/actions_file_fixture.py", std::ios::binary);
    const std::string code((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    // The key comes from the program's own constant, so the script and the reader cannot drift
    // apart on it.
    const std::string out = RunPython(code, {nv::kActionsListKey, mode, std::to_string(mailTemplate)});
    TActionsFixture fx;
    std::istringstream in(out);
    std::string tag;
    while (in >> tag) {
        if (tag == "FILE") {
            std::string hex;
            in >> hex;
            fx.File = FromHex(hex);
        } else if (tag == "LASTID") {
            in >> fx.LastId;
        } else if (tag == "P") {
            TExpectedProfile p;
            std::string hex;
            in >> p.Id >> hex >> p.BadCount >> p.GoodCount;
            // Names travel as hex because the stream operator stops at blanks: a name such as "a
            // b" would otherwise be split in two.
            p.Name = FromHex(hex);
            fx.Profiles.push_back(p);
        } else if (tag == "A") {
            TExpectedAction a;
            std::string list;
            in >> list >> a.Kind;
            a.Bad = list == "b";
            // An action belongs to the profile read last, and a field to the action read last. The
            // script must therefore print each parent before its children, as back() on an empty
            // vector is undefined.
            fx.Profiles.back().Actions.push_back(a);
        } else {
            TExpectedField f;
            in >> f.Name >> f.Kind;
            // Takes the rest of the line, so a value may be empty or contain blanks. Only the one
            // blank that separates it from the kind is removed.
            std::getline(in, f.Value);
            if (!f.Value.empty() && f.Value[0] == ' ') f.Value.erase(0, 1);
            fx.Profiles.back().Actions.back().Fields.push_back(f);
        }
    }
    return fx;
}

// Checks one field, looked up by name in the common record, else in the kind's record.
inline void ExpectField(nv::TCustomAction& action, const TExpectedField& f) {
    SCOPED_TRACE(f.Name);
    nv::TRecordView common = action.Common();
    nv::TRecordView own = action.Params();
    // The common record is searched first, so a name present in both records is checked there.
    int i = common.Desc().IndexOf(f.Name);
    nv::TRecordView* view = &common;
    if (i < 0) {
        i = own.Desc().IndexOf(f.Name);
        view = &own;
    }
    // Leaves only this function when it fails; the caller goes on with the next field.
    ASSERT_GE(i, 0) << "no such field in " << own.Desc().Name;
    const size_t k = static_cast<size_t>(i);
    if (f.Kind == "s" || f.Kind == "r") {
        EXPECT_EQ(view->GetText(k), FromHex(f.Value));
    } else if (f.Kind == "d") {
        EXPECT_DOUBLE_EQ(view->GetFloat(k), std::stod(f.Value));
    } else {
        EXPECT_EQ(view->GetInt(k), std::stoll(f.Value));
    }
}

inline void ExpectProfiles(const nv::TActionsList& list, const TActionsFixture& fx) {
    // The counts here and below are asserted before anything is fetched by index, so a short list
    // stops the check and is not read past its end.
    ASSERT_EQ(list.Count(), static_cast<int>(fx.Profiles.size()));
    for (size_t p = 0; p < fx.Profiles.size(); ++p) {
        const TExpectedProfile& e = fx.Profiles[p];
        nv::TActionsProfile& got = *list.Item(static_cast<int>(p));
        SCOPED_TRACE("profile " + e.Name);
        EXPECT_EQ(got.Name, e.Name);
        EXPECT_EQ(got.Id, e.Id);
        ASSERT_EQ(got.BadCount(), e.BadCount);
        ASSERT_EQ(got.GoodCount(), e.GoodCount);
        int bad = 0, good = 0;
        for (const TExpectedAction& a : e.Actions) {
            // The expected actions are in one vector but the profile keeps two lists, so each list
            // has its own index. The increment comes before the trace text is built, which
            // therefore counts from 1.
            nv::TCustomAction* action = a.Bad ? got.BadAction(bad++) : got.GoodAction(good++);
            SCOPED_TRACE(std::string(a.Bad ? "bad " : "good ") + std::to_string(a.Bad ? bad : good) + " kind " +
                         std::to_string(a.Kind));
            ASSERT_EQ(action->GetMethodId(), a.Kind);
            for (const TExpectedField& f : a.Fields) ExpectField(*action, f);
        }
    }
}

}  // namespace nvtest
