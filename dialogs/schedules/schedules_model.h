#pragma once
// The schedules editor without widgets: the schedule commands over the monitor's schedule list
// (schedule.lst written on OK, read back on Cancel) and the edits of the hour grid. The list is
// looked up again at every use: the editor lives for the whole run, the list may be replaced.
#include <string>
#include <utility>
#include <vector>

#include "core/lists/schedule_list.h"
#include "dialogs/list_editor_model.h"

namespace nv::dialogs {

enum class TGridCommand { Check, Uncheck, Invert };

class TSchedulesModel : public TListEditorModel {
public:
    // fileName: written on OK and read back on Cancel; empty: schedule.lst in the program folder
    // as it is at the time.
    explicit TSchedulesModel(std::string fileName = {});

    int Count() const override { return SchedulesList ? SchedulesList->Count() : 0; }
    std::string NameAt(int index) const override { return SchedulesList->Item(index)->Name; }
    int IndexOfName(const std::string& name) const override { return SchedulesList->IndexOfName(name); }
    // A new schedule covers every hour of the eight days.
    int AddNamed(const std::string& name) override { return SchedulesList->AddNew(name); }
    int AddCopyOf(int index, const std::string& name) override;
    void SetName(int index, const std::string& name) override { SchedulesList->Item(index)->Name = name; }
    void DeleteAt(int index) override { SchedulesList->Delete(index); }
    bool ConfirmDelete(int index) const override;
    // A failed save is shown ("Cannot save schedule file ...") and the editor still closes.
    void SaveList() override;
    // The file replaces the list only when it was read whole; otherwise the edited list stays and the
    // system log says so. Never raises.
    void ReloadList() override;

    // The 192 cells of schedule index (all "1" for -1).
    std::string Grid(int index) const;
    // Applies command to the cells (day 1..8, hour 0..23) in order, through TSchedule::SetGridCell,
    // then normalises the schedule. grid holds the shown cells: edited cells become '1' or '0',
    // others keep their marks (as on the screen until it is redrawn).
    void EditGrid(int index, TGridCommand command, const std::vector<std::pair<int, int>>& cells, std::string& grid);

private:
    std::string FileName() const;
    std::string fileName_;
};

}  // namespace nv::dialogs
