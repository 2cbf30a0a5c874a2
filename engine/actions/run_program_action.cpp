// "Execute external program": the command line is split into its words first and each word is expanded
// on its own, so that a test's reply or a variable becomes exactly one argument and can never add more.
#include <string>
#include <vector>

#include "core/base/system_helpers.h"
#include "core/text/message_macros.h"
#include "engine/actions/custom_action.h"
#include "engine/actions/system_routines.h"

namespace nv {

template <>
void TActionOf<3>::Execute(TFolderRec* folder, TCustomTest* test) {
    std::vector<std::string> argv = SplitCommandLine(Rec.CommandLine);
    std::string shown;
    for (std::string& word : argv) {
        word = ExpandMessageMacros(word, folder, test, TMacroQuoting::Argv);
        if (!shown.empty()) shown += ' ';
        shown += word.find_first_of(" \t") == std::string::npos ? word : "\"" + word + "\"";
    }
    LaunchProgramArgs(argv, shown, Rec.ShowWindow);
}

}  // namespace nv
