#pragma once
// The file existence test (method 5): whether a file or folder exists, with age limits, here or through
// the test's agent.
#include <memory>

#include "core/base/datetime.h"
#include "engine/cycle/test_thread.h"

namespace nv {

struct TFileExistsRec;

class TFileTestThread : public TCustomTestThread {
public:
    explicit TFileTestThread(TCustomTest& test);

    // The status by existence, the file's last-write time (local) and the age limits, at now.
    static uint8_t Verdict(const TFileExistsRec& rec, bool exists, TDateTime fileTime, TDateTime now);

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;

private:
    std::string Path() const;
    const TFileExistsRec& rec_;
};

// The last-write time of a file or folder (local or on a share) as a local date-time; false when there is
// nothing of that name. Local paths may hold wildcards in their last part (the first match counts).
bool FileDosTime(const std::string& path, TDateTime& time);

std::unique_ptr<TCustomTestThread> CreateFileTestThread(TCustomTest& test);

}  // namespace nv
