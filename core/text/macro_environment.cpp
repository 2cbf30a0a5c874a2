/*
 * Holds the one macro environment of the process in an atomic shared pointer and answers its
 * lookups from the folder and test lists.
 */
#include "core/text/macro_environment.h"

#include <atomic>

#include "core/model/folders_list.h"
#include "core/model/test_list.h"

namespace nv {

namespace {
std::shared_ptr<const TMacroEnvironment> DefaultEnvironment() {
    static const auto env = std::make_shared<const TMacroEnvironment>();
    return env;
}
// Starts with the default and is never given null, so readers need no null check.
std::atomic<std::shared_ptr<const TMacroEnvironment>>& Installed() {
    static std::atomic<std::shared_ptr<const TMacroEnvironment>> env{DefaultEnvironment()};
    return env;
}
}  // namespace

// The caller gets its own reference, so the environment it reads stays alive even if another one
// is installed meanwhile.
std::shared_ptr<const TMacroEnvironment> MacroEnvironment() { return Installed().load(); }

const TFolderRec* TListsMacroEnvironment::FindFolder(int32_t id) const { return folders_.FindById(id); }

std::string TListsMacroEnvironment::FolderPath(int32_t id) const { return folders_.GetFolderPath(id); }

const TCustomTest* TListsMacroEnvironment::FindTestByTitle(const std::string& title) const {
    const int i = tests_.IndexOfName(title, 0);
    return i < 0 ? nullptr : tests_.GetTest(i);
}

void SetMacroEnvironment(std::shared_ptr<const TMacroEnvironment> environment) {
    Installed().store(environment ? std::move(environment) : DefaultEnvironment());
}

}  // namespace nv
