#pragma once
// What the disk and file test threads share: their record from the clone and their paths with the date
// macros expanded.
#include <string>

#include "core/base/datetime.h"
#include "core/base/exceptions.h"
#include "core/model/test_classes.h"
#include "engine/probes/file_name_macros.h"

namespace nv {

template <class TTest>
const typename TTest::RecordType& DiskTestRecord(TCustomTest& clone) {
    auto* test = dynamic_cast<TTest*>(&clone);
    if (!test) throw Exception("Wrong test class for this thread");
    return test->Rec;
}

// path through FileNameMacros mode 0 at the current time when useMacros is set.
inline std::string ExpandFilePath(const std::string& path, bool useMacros) {
    return useMacros ? FileNameMacros(path, 0, Now()) : path;
}

// One trailing backslash (or slash) removed, the root "/" kept.
inline std::string WithoutTrailingSeparator(const std::string& path) {
    if (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) return path.substr(0, path.size() - 1);
    return path;
}

}  // namespace nv
