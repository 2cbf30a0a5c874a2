#pragma once
// The settings the test model reads, taken from the process-wide settings snapshot in one place so
// that the model depends on the settings store through this file only.
namespace nv {

struct TTestModelSettings {
    int TestHintMode = 1;               // [Misc] 1: ping and TCP columns show timeout and port
    bool DisableResetIterations = true; // [Misc] enabling or disabling a test restarts its run count
    bool StoreStatistics = true;        // [Misc] statistics and history survive a reload
    bool StoreIterations = true;        // [Misc] recurrences survive a reload
};

TTestModelSettings TestModelSettings();
// Publishes a settings snapshot with these values (main thread; tests).
void SetTestModelSettings(const TTestModelSettings& settings);

}  // namespace nv
