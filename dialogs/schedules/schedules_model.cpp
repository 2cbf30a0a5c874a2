/*
 * Runs the schedule commands and the hour-grid edits straight on the shared SchedulesList, so
 * every change is live before OK. SaveList writes that list to the file; ReloadList undoes the
 * edits by reading the file into a separate list and swapping it in. Grid hands out the 192 cell
 * marks, and EditGrid changes such a string and the schedule together.
 */
#include "dialogs/schedules/schedules_model.h"

#include "core/base/prompt.h"
#include "core/settings/settings_helpers.h"
#include "engine/logging/logging.h"

namespace nv::dialogs {

namespace {

TListEditorTexts SchedulesTexts() {
    TListEditorTexts t;
    t.Kind = "Schedule ";
    t.NewTitle = "New Schedule";
    t.NewPrompt = "Schedule name";
    t.CopyTitle = "Copy Schedule";
    t.CopyPrompt = "Schedule name";
    t.RenameTitle = "Rename Schedule";
    t.RenamePrompt = "Rename to";
    return t;
}

// Rows are hours and columns are days, counted from 1: hour 2 on day 3 is cell 2 * 8 + 3 - 1 = 18,
// and hour 23 on day 8 is 191, the last.
size_t Cell(int day, int hour) { return static_cast<size_t>(hour * 8 + day - 1); }

}  // namespace

TSchedulesModel::TSchedulesModel(std::string fileName)
    : TListEditorModel(SchedulesTexts()), fileName_(std::move(fileName)) {}

std::string TSchedulesModel::FileName() const {
    return fileName_.empty() ? ProgramFolder() + "schedule.lst" : fileName_;
}

int TSchedulesModel::AddCopyOf(int index, const std::string& name) {
    TSchedule copy = *SchedulesList->Item(index);
    copy.Name = name;
    return SchedulesList->Add(copy, false);
}

bool TSchedulesModel::ConfirmDelete(int) const {
    return CurrentPrompt().MessageDlg(
               "The schedule you are deleting may be used in some test configurations.\r\nDelete anyway?",
               TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
}

void TSchedulesModel::SaveList() {
    try {
        SchedulesList->SaveToFile(FileName());
    } catch (const std::exception&) {
        CurrentPrompt().MessageDlg("Cannot save schedule file \"schedule.lst\"", TMsgDlgType::mtError, mbOK);
    }
}

void TSchedulesModel::ReloadList() {
    TSchedulesList read;
    try {
        read.LoadFromFile(FileName(), true);
    } catch (const std::exception& e) {
        WriteLog("Schedules were not read back from \"" + FileName() + "\" (" + e.what() +
                 "); the edited schedules stay in use");
        return;
    }
    SchedulesList->Swap(read);
}

std::string TSchedulesModel::Grid(int index) const {
    std::string grid(kScheduleGridSize, '1');
    if (index >= 0 && index < Count()) SchedulesList->Item(index)->ToGrid(grid);
    return grid;
}

void TSchedulesModel::EditGrid(int index, TGridCommand command, const std::vector<std::pair<int, int>>& cells,
                               std::string& grid) {
    if (index < 0 || index >= Count()) return;
    TSchedule& s = *SchedulesList->Item(index);
    // Padding or cutting to the full size keeps every index from Cell inside the string.
    grid.resize(kScheduleGridSize, '1');
    for (const auto& [day, hour] : cells) {
        if (day < 1 || day > 8 || hour < 0 || hour > 23) continue;
        char& cell = grid[Cell(day, hour)];
        // 0 means no change. Check and Uncheck overwrite half-covered marks too; a cell listed
        // twice under Invert flips back.
        char to = 0;
        if (command == TGridCommand::Check) to = '1';
        if (command == TGridCommand::Uncheck) to = '0';
        if (command == TGridCommand::Invert) {
            // A half-covered hour ('2', '3') is left alone.
            if (cell == '0') to = '1';
            // Both tests read cell, which is written only below, so a '0' turned to '1' is not
            // turned back.
            if (cell == '1') to = '0';
        }
        if (!to) continue;
        cell = to;
        s.SetGridCell(day, hour, to);
    }
    s.Normalize();
}

}  // namespace nv::dialogs
