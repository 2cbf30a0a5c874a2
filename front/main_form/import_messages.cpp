/*
 * Passes import messages to the installed sink, or to standard error when there is none.
 */
#include "front/main_form/import_messages.h"

#include <atomic>
#include <cstdio>

#include "core/base/strings.h"

namespace nv {
namespace {
// The release store and acquire load let another thread see the sink's object as it was before
// installation.
std::atomic<TImportMessageSink*> gSink{nullptr};
int gStderrLines = 0;
}  // namespace

void SetImportMessageSink(TImportMessageSink* sink) { gSink.store(sink, std::memory_order_release); }

TImportMessageSink* ImportMessageSink() { return gSink.load(std::memory_order_acquire); }

int TResModule1::ImportMsgFunction(const std::string& text, bool) {
    // Loaded once, so the pointer tested is the pointer called.
    if (TImportMessageSink* sink = ImportMessageSink()) return sink->AddLine(text);
    std::fprintf(stderr, "%s\n", PlainLineBreaks(text).c_str());
    return gStderrLines++;
}

void TResModule1::ImportFinished() {
    if (TImportMessageSink* sink = ImportMessageSink()) sink->ImportFinished();
}

}  // namespace nv
