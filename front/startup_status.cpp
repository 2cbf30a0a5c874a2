/*
 * Keeps the start-up progress lines and passes each change on to standard output, if echo is on,
 * and to OnChanged. StatusLine finds the current form through a pointer that owns nothing, so it
 * must be cleared before that form is destroyed.
 */
#include "front/startup_status.h"

#include <cstdio>

#include "core/base/datetime.h"

namespace nv {
namespace {
TDebugForm* g_debugForm = nullptr;
}

void TDebugForm::Add(const std::string& line) {
    Lines.push_back(line);
    if (echo_) {
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    }
    if (OnChanged) OnChanged();
}

void TDebugForm::ReplaceLast(const std::string& line) {
    if (Lines.empty()) {
        Add(line);
        return;
    }
    Lines.back() = line;
    if (echo_) {
        // The carriage return without a newline redraws the same terminal line, so a countdown
        // does not scroll.
        std::fprintf(stdout, "\r%s", line.c_str());
        std::fflush(stdout);
    }
    if (OnChanged) OnChanged();
}

TDebugForm* DebugForm() { return g_debugForm; }
void SetDebugForm(TDebugForm* form) { g_debugForm = form; }

std::string StatusLineText(const std::string& text) {
    return "[" + FormatDateTime(FormatSettings()->LongTimeFormat, Now()) + text;
}

void StatusLine(const std::string& text) {
    if (g_debugForm) g_debugForm->Add(StatusLineText(text));
}

}  // namespace nv
