#pragma once
// The objects of a running monitor, as service, application and list manager create them: the global
// lists, the action profiles, the main controller with its monitor, and every look-up the lower layers
// leave to the program (front/program_lookups.h). Created in a fixed order and freed in the reverse
// order. Needs the application object (QCoreApplication) first.
#include <memory>
#include <string>
#include <vector>

#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "front/main_form/main_form.h"

namespace nv {

class TMonitorProgram {
public:
    explicit TMonitorProgram(const std::vector<std::string>& args);
    ~TMonitorProgram();
    TMonitorProgram(const TMonitorProgram&) = delete;
    TMonitorProgram& operator=(const TMonitorProgram&) = delete;

    TFoldersList folders;
    TTestList tests;
    std::unique_ptr<TMainForm> form;
};

}  // namespace nv
