#pragma once
// A test list of one JScript test run every second on this computer, each result written to its private
// log: what a service run needs to watch a script's replies come and go.
#include <memory>
#include <string>
#include <utility>

#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"

namespace nvtest {

inline void WriteScriptTestList(const std::string& list, const std::string& title, const std::string& script,
                                const std::string& privateLog, bool useMacros = false) {
    nv::TFoldersList folders;
    nv::TTestList tests;
    nv::NewTestList(folders, tests);
    auto t = std::make_unique<nv::TScriptTest>();
    t->Title = title;
    t->Interval = 1.0 / 86400;
    t->AgentId = -1;
    t->UsePrivateLog = true;
    t->PrivateLog = privateLog;
    t->PrivLogMode = 2;  // every result
    t->Rec.Language = "JScript";
    t->Rec.Script = script;
    t->Rec.Timeout = 10000;
    t->Rec.UseMacros = useMacros;
    tests.AddTest(std::move(t), false);
    nv::SaveTestListFile(list, folders, tests);
}

}  // namespace nvtest
