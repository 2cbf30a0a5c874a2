// NVL_Mgr.ini: the list manager's recent files, panes' files and columns, proportions and options.
#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>

#include "core/base/ini_file.h"
#include "core/settings/recent_list.h"
#include "core/settings/settings_helpers.h"
#include "core/settings/program_ini.h"
#include "front/list_manager/nvl_form.h"

namespace nv {

namespace fs = std::filesystem;

namespace {

// LoadOptions and SaveOptions both build the path here, so what one writes the other reads back.
// It is worked out afresh from ProgramFolder on each call.
std::string OptionsFile() { return (fs::path(ProgramFolder()) / "NVL_Mgr.ini").lexically_normal().string(); }

// Index 0 is the left pane and 1 the right, as in Panes. This table and the two below are indexed
// by the same loops, so their order must stay in step.
constexpr const char* kPaneSections[2] = {"TestViewLeft", "TestViewRight"};
constexpr const char* kSortModes[2] = {"SortModeL", "SortModeR"};
constexpr const char* kSortColumns[2] = {"SortColumnL", "SortColumnR"};

// A stored proportion (× 100000); a value outside 0..1 is taken as one half.
double ReadRatio(const TIniFile& ini, const char* key) {
    // A missing key reads as 50000 and gives 0.5. A stored 33333 gives 0.33333, while 120000 gives
    // 1.2 and falls back to 0.5.
    const double v = ini.ReadInteger("Proportions", key, 50000) / 100000.0;
    return v < 0.0 || v > 1.0 ? 0.5 : v;
}

// The list files of a folder, by name.
std::vector<std::string> NvlFilesIn(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error_code overloads a missing folder yields an empty result instead of an
    // exception. A failed is_regular_file also sets ec, but the increment that follows resets it,
    // so one bad entry is skipped without ending the scan.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".nvl" && it->is_regular_file(ec)) out.push_back(it->path().lexically_normal().string());
    }
    // Directory iteration has no defined order; sorting keeps the list the same from one start to
    // the next.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

void TNVLForm::LoadOptions() {
    const TIniFile ini = ReadProgramIni(OptionsFile());
    const int count = StoredRecentCount(ini, "RecentFiles", INT_MAX);
    std::error_code ec;
    // Keys count from 1, matching the i + 1 in SaveOptions. An entry whose file is gone is not
    // added, so unless it is added again later the next save drops it from the ini file too.
    for (int i = 1; i <= count; ++i) {
        const std::string path = ini.ReadString("RecentFiles", std::to_string(i), "");
        if (!path.empty() && fs::exists(path, ec)) AddRecentFile(path, false, true);
    }
    for (const fs::path& folder : {fs::path(ProgramFolder()).lexically_normal(),
                                   (fs::path(ProgramFolder()) / "Examples").lexically_normal()})
        for (const std::string& path : NvlFilesIn(folder)) AddRecentFile(path, true, false);

    // Read ahead of the panes because FillTestView and AddFolderItems build their lines according
    // to it.
    Options.ShowSubfolders = ini.ReadBool("Options", "ShowSubfolders", true);
    for (int pane = 0; pane < 2; ++pane) {
        std::string file = ini.ReadString(kPaneSections[pane], "File", "");
        // A relative name is resolved against the current directory. An empty one stays empty and
        // still goes through LoadPane.
        if (!file.empty()) file = fs::absolute(file, ec).lexically_normal().string();
        LoadPane(file, pane, false);
    }
    for (int pane = 0; pane < 2; ++pane) {
        // The widths already in the form serve as defaults, so a missing key leaves its column as
        // it was.
        auto& widths = Panes[pane].ColumnWidths;
        for (int c = 0; c < kNVLColumnCount; ++c)
            widths[c] = ini.ReadInteger(kPaneSections[pane], "Column" + std::to_string(c) + "Width", widths[c]);
    }
    for (int c = 0; c < kRecentColumnCount; ++c)
        RecentColumnWidths[c] =
            ini.ReadInteger("RecentList", "Column" + std::to_string(c) + "Width", RecentColumnWidths[c]);
    FPosition = ini.ReadInteger("Proportions", "FPosition", 0);
    if (FPosition < 0 || FPosition > 2) FPosition = 0;
    HPanelRatio = ReadRatio(ini, "HPanelRatio");
    LeftPanelRatioV = ReadRatio(ini, "LeftPanelRatioV");
    RightPanelRatioV = ReadRatio(ini, "RightPanelRatioV");
    FilesPanelRatioV = ReadRatio(ini, "FilesPanelRatioV");
    Options.ViewStyle = ini.ReadInteger("TestsView", "Style", 4);
    if (Options.ViewStyle < 1 || Options.ViewStyle > 4) Options.ViewStyle = 4;
    Options.DeleteToRecycleBin = ini.ReadBool("Options", "DeleteToRecycleBin", true);
    Options.ShowGridLines = ini.ReadBool("Options", "ShowGridLines", false);
    Options.UseNVPalette = ini.ReadBool("Options", "UseNVPalette", false);
    Options.CreateBackupFiles = ini.ReadBool("Options", "CreateBackupFiles", false);
    Options.DisabledIsGray = ini.ReadBool("Options", "DisabledIsGray", true);
    for (int pane = 0; pane < 2; ++pane) {
        Panes[pane].SortAscending = ini.ReadBool("Options", kSortModes[pane], false);
        Panes[pane].SortColumn = ini.ReadInteger("Options", kSortColumns[pane], 0);
        // A missing key means column 0, but an out-of-range one means -1. A stored -1 therefore
        // survives a save and a load unchanged.
        if (Panes[pane].SortColumn < 0 || Panes[pane].SortColumn >= kNVLColumnCount) Panes[pane].SortColumn = -1;
        // FillTestView ends in SortView, so the pane's sort direction and column have to be set
        // before this call.
        FillTestView(pane);
    }
    Changed(-1, ncOptions | ncRecent);
}

// Starts from the file's present content, so sections and keys that are not written here are
// carried over. Keys, sections and scaling must mirror LoadOptions.
void TNVLForm::SaveOptions() {
    TIniFile ini = ReadProgramIni(OptionsFile());
    // Numbered keys would outlive a shrinking list: going from five files to three would leave
    // keys 4 and 5 behind.
    ini.EraseSection("RecentFiles");
    ini.WriteInteger("RecentFiles", "Count", static_cast<int>(RecentFiles.size()));
    for (size_t i = 0; i < RecentFiles.size(); ++i)
        ini.WriteString("RecentFiles", std::to_string(i + 1), RecentFiles[i].Path);
    for (int pane = 0; pane < 2; ++pane) {
        ini.WriteString(kPaneSections[pane], "File", Panes[pane].FileName);
        for (int c = 0; c < kNVLColumnCount; ++c)
            ini.WriteInteger(kPaneSections[pane], "Column" + std::to_string(c) + "Width", Panes[pane].ColumnWidths[c]);
    }
    for (int c = 0; c < kRecentColumnCount; ++c)
        ini.WriteInteger("RecentList", "Column" + std::to_string(c) + "Width", RecentColumnWidths[c]);
    ini.WriteInteger("Proportions", "FPosition", FPosition);
    // The inverse of ReadRatio: 0.25 is stored as 25000. Rounding instead of truncating keeps a
    // product just below a whole number from losing one at every save.
    ini.WriteInteger("Proportions", "HPanelRatio", static_cast<int>(std::lround(HPanelRatio * 100000)));
    ini.WriteInteger("Proportions", "LeftPanelRatioV", static_cast<int>(std::lround(LeftPanelRatioV * 100000)));
    ini.WriteInteger("Proportions", "RightPanelRatioV", static_cast<int>(std::lround(RightPanelRatioV * 100000)));
    ini.WriteInteger("Proportions", "FilesPanelRatioV", static_cast<int>(std::lround(FilesPanelRatioV * 100000)));
    ini.WriteInteger("TestsView", "Style", Options.ViewStyle);
    ini.WriteBool("Options", "ShowSubfolders", Options.ShowSubfolders);
    ini.WriteBool("Options", "DeleteToRecycleBin", Options.DeleteToRecycleBin);
    ini.WriteBool("Options", "ShowGridLines", Options.ShowGridLines);
    ini.WriteBool("Options", "UseNVPalette", Options.UseNVPalette);
    ini.WriteBool("Options", "CreateBackupFiles", Options.CreateBackupFiles);
    ini.WriteBool("Options", "DisabledIsGray", Options.DisabledIsGray);
    for (int pane = 0; pane < 2; ++pane) {
        ini.WriteBool("Options", kSortModes[pane], Panes[pane].SortAscending);
        ini.WriteInteger("Options", kSortColumns[pane], Panes[pane].SortColumn);
    }
    try {
        ini.UpdateFile();
    } catch (const std::exception&) {
        // A read-only program folder keeps the old settings; closing goes on.
    }
}

}  // namespace nv
