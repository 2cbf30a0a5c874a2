/*
 * Adapts the two lists to the interfaces the monitor walks. Both views hold plain references, so
 * the lists must outlive them. The folder view alone keeps state: a cache of rule sources that
 * lives from BeginWalk to EndWalk and spares Get repeated climbs up the tree.
 */
#pragma once
// The monitor's views of the program's test list and folder tree.
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "engine/cycle/monitor_lists.h"

namespace nv {

class TTestListView final : public TMonitoredTests {
public:
    explicit TTestListView(const TTestList& list) : list_(list) {}
    int Count() const override { return list_.Count(); }
    // The pointer is dereferenced at once, so index must be the position of a listed test.
    TCustomTest& GetTest(int index) const override { return *list_.GetTest(index); }
    TCustomTest* FindById(int32_t id) const override { return list_.FindById(id); }
    int IndexOfName(const std::string& name, int start) const override { return list_.IndexOfName(name, start); }

private:
    const TTestList& list_;
};

class TFoldersCycleView final : public TCycleFolders {
public:
    explicit TFoldersCycleView(TFoldersList& folders) : folders_(folders) {}
    int Count() const override;
    TFolderCycleInfo Get(int index) const override;
    int32_t IdAt(int index) const override;
    bool OwnAutoReports(int index) const override;
    void BeginWalk() override;
    void EndWalk() override;
    int IndexOfId(int32_t id) const override;
    void SetLastResetTime(int index, TDateTime time) override;
    void SetLastReportTime(int index, TDateTime time) override;

private:
    TFoldersList& folders_;
    bool walking_ = false;
    // Mutable so that Get, a const method, can have it filled.
    mutable TFoldersList::TStatSources sources_;  // only while walking_
};

}  // namespace nv
