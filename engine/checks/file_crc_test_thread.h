#pragma once
// The file checksum test (method 8): the CRC register of a file against the stored one, here or through the test's agent.
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

struct TFileCRCRec;

class TFileCRCTestThread : public TCustomTestThread {
public:
    explicit TFileCRCTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;

private:
    const TFileCRCRec& rec_;
};

std::unique_ptr<TCustomTestThread> CreateFileCRCTestThread(TCustomTest& test);

}  // namespace nv
