/*
 * Runs a user's script locally through RunTestScript, or prepares its text here and has an agent
 * run it. Both routes read the record of the clone and end in Status and Reply. The agent's answer
 * is one value that holds a status name and a reply text, split at a colon.
 */
#include "engine/checks/script_test_thread.h"

#include "core/base/product_basics.h"
#include "core/base/system_helpers.h"
#include "core/model/test_classes.h"
#include "engine/agent/agent_protocol.h"
#include "engine/agent/program_test_requests.h"
#include "engine/checks/file_check_paths.h"
#include "engine/probes/script_runner.h"

namespace nv {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// The clone carries the test's state: a script sees its previous status, reply and statistics through
// its macros, here and in the text sent to an agent.
TScriptTestThread::TScriptTestThread(TCustomTest& test)
    : TCustomTestThread(test, {}, true), rec_(DiskTestRecord<TScriptTest>(*Clone)) {}

void TScriptTestThread::DoLocalTest() {
    std::string error;
    RunTestScript(Clone.get(), rec_, Status, Reply, error, [this] { return Terminated(); });
}

void TScriptTestThread::DoAgentTest() {
    Status = 3;
    Reply.clear();
    std::string text;
    if (rec_.ExternalFile) {
        std::string error;
        if (!ReadScriptFile(rec_.ScriptFile, text, error)) {
            Reply = "Error: " + error;
            return;
        }
    } else {
        text = rec_.Script;
    }
    // Expansion comes after the file has been read, so macros in an external script are replaced
    // too and the agent gets the finished text.
    if (rec_.UseMacros) text = Clone->ExpandTestMacros(text);
    std::string reply, error;
    if (!AgentRequest(AgentScriptRequest(text, rec_.Language, rec_.Timeout), reply, error)) return;
    const std::string value = AgentUnescapeCrLf(AgentReplyLine(reply, 2, false));
    const size_t colon = value.find(':');
    if (colon == std::string::npos) {
        Status = 3;
        Reply = "Incorrect result value";
        return;
    }
    // The first colon ends the status name and later ones stay in the reply: "Ok:load: 5" gives
    // the name "ok" and the reply "load: 5".
    Reply = value.substr(colon + 1);
    Status = 3;
    const std::string name = Lower(value.substr(0, colon));
    // The index of the matching name is the status number itself, so the order of StatusNames
    // matters. A name that matches none leaves 3.
    for (size_t i = 0; i < StatusNames.size(); ++i) {
        if (Lower(StatusNames[i]) == name) {
            Status = static_cast<uint8_t>(i);
            break;
        }
    }
}

std::unique_ptr<TCustomTestThread> CreateScriptTestThread(TCustomTest& test) {
    return std::make_unique<TScriptTestThread>(test);
}

}  // namespace nv
