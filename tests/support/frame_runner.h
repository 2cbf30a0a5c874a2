#pragma once
// Runs one check of a test through the real test-thread frame: the thread class of the test's method
// clones it, runs the probe in a worker, and hands the result back to the listed test in this (main)
// thread through Synchronize. A Qt core application is created on first use when none exists.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/model/custom_test.h"
#include "engine/cycle/test_thread.h"

namespace nvtest {

struct FrameResult {
    uint8_t Status = 0;
    std::string Reply;
};

// Creates the Qt core application (once) when none exists, as the program's start-up does.
void EnsureCoreApp();

// The test's agent is looked up in agents by its AgentId (-1 runs here). Waits until the result is in.
FrameResult RunThroughFrame(nv::TCustomTest& test, const std::map<int32_t, nv::TAgentRecord>& agents = {});

// Several tests (distinct TestIds) started together in one worker group, as the cycle starts due tests;
// waits until all results are in. Local runs only.
std::vector<FrameResult> RunThroughFrameTogether(const std::vector<nv::TCustomTest*>& tests);

}  // namespace nvtest
