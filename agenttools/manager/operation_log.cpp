/*
 * Keeps the log in memory: Open discards the earlier lines and restarts the progress, and the
 * later calls then build on the state it left.
 */
#include "agenttools/manager/operation_log.h"

namespace nv::mgr {

void TTextLog::Open(const std::string& caption, int64_t progressMax) {
    Caption = caption;
    Lines.clear();
    ProgressMax = progressMax;
    Progress = 0;
    ++Opened;
}

void TTextLog::AddLine(const std::string& text) { Lines.push_back(text); }

void TTextLog::AppendToLastLine(const std::string& text) {
    if (Lines.empty()) Lines.emplace_back();
    Lines.back() += text;
}

void TTextLog::SetProgress(int64_t position) { Progress = position; }

}  // namespace nv::mgr
