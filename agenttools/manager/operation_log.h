#pragma once
// What the agent manager's operations write to the operation log window (`TLogForm`): a caption, lines,
// text appended to the last line and a progress bar. The window implements it; tests keep the lines.
#include <cstdint>
#include <string>
#include <vector>

namespace nv::mgr {

class TOperationLog {
public:
    virtual ~TOperationLog() = default;
    // Shown with this caption, emptied, its progress bar from 0 to progressMax.
    virtual void Open(const std::string& caption, int64_t progressMax) = 0;
    virtual void AddLine(const std::string& text) = 0;
    // Appends to the last line; adds a line when the log is empty.
    virtual void AppendToLastLine(const std::string& text) = 0;
    virtual void SetProgress(int64_t position) = 0;
};

// The log as lines in memory, for callers without a window.
class TTextLog : public TOperationLog {
public:
    void Open(const std::string& caption, int64_t progressMax) override;
    void AddLine(const std::string& text) override;
    void AppendToLastLine(const std::string& text) override;
    void SetProgress(int64_t position) override;

    std::string Caption;
    std::vector<std::string> Lines;
    int64_t ProgressMax = 0;
    int64_t Progress = 0;
    int Opened = 0;  // how many times Open was called
};

}  // namespace nv::mgr
