#pragma once
// The settings the test model reads, gathered in one place so that the model depends on the
// settings store through this file only. Defaults are those of a fresh settings file.
namespace nv {

struct TTestModelSettings {
    int TestHintMode = 1;               // [Misc] 1: ping and TCP columns show timeout and port
    bool DisableResetIterations = true; // [Misc] enabling or disabling a test restarts its run count
    bool StoreStatistics = true;        // [Misc] statistics and history survive a reload
    bool StoreIterations = true;        // [Misc] recurrences survive a reload
};

TTestModelSettings TestModelSettings();
// Replaces the values the model reads (start-up from the settings file, tests).
void SetTestModelSettings(const TTestModelSettings& settings);

}  // namespace nv
