/*
 * Keeps the macros' environment in one atomic shared pointer that is never null, so a reader on
 * any thread keeps the object it loaded alive even while SetMacroEnvironment installs another.
 */
#include "core/macro_environment.h"

#include <atomic>

namespace nv {

namespace {
std::shared_ptr<const TMacroEnvironment> DefaultEnvironment() {
    static const auto env = std::make_shared<const TMacroEnvironment>();
    return env;
}
std::atomic<std::shared_ptr<const TMacroEnvironment>>& Installed() {
    static std::atomic<std::shared_ptr<const TMacroEnvironment>> env{DefaultEnvironment()};
    return env;
}
}  // namespace

std::shared_ptr<const TMacroEnvironment> MacroEnvironment() { return Installed().load(); }

void SetMacroEnvironment(std::shared_ptr<const TMacroEnvironment> environment) {
    Installed().store(environment ? std::move(environment) : DefaultEnvironment());
}

}  // namespace nv
