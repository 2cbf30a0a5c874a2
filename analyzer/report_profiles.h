#pragma once
// The report profiles of the log-analysis program and their file qlrep.lst (program folder): which tests
// and columns a report shows, how it looks and where it goes. Distinct from the monitor's report
// profiles (core/lists/report_list.h), hence the namespace.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/files/damaged_list_file.h"

namespace nv {
class TFileStreamEx;
}

namespace nv::tessaly {

constexpr char kReportListSignature[] = "YqNvQlReport";
constexpr uint16_t kReportListVersion = 7;

// The chart sizes the profile editor offers, and the largest a report draws: a profile file from
// outside may hold any number, and a chart beyond these would take gigabytes or not be drawn at all.
constexpr int32_t kMinChartSide = 20;
constexpr int32_t kMaxChartWidth = 6000;
constexpr int32_t kMaxChartHeight = 5000;

struct TReportProfile {
    int32_t Id = 0;
    std::string Name;
    bool Selected = false;
    bool ExternalHeader = false;
    bool ExternalFooter = false;
    bool TableTemplate = false;
    std::string HeaderFile;
    std::string FooterFile;
    std::string TableFile;
    uint64_t TestTypes = 0;  // 40-bit set: bit k = method id k
    uint8_t Columns = 0;     // bit j = report column j
    std::string ExclusionList;  // name LF method LF, for each test left out
    uint8_t ChartKind = 0;      // 0 none, 1 linked through a pop-up window, 2 inserted
    int32_t ChartWidth = 0;   // pixels, kMinChartSide .. kMaxChartWidth where charts are drawn
    int32_t ChartHeight = 0;  // pixels, kMinChartSide .. kMaxChartHeight
    bool ThreeD = false;
    bool ParticularFile = false;
    std::string TargetFile;
    bool OverwritePrompt = false;
    bool ResolveMacros = false;
    std::string Reserved1;
    std::string Reserved2;
    std::array<uint8_t, 33> ReservedBytes{};
    std::array<uint8_t, 4> ReservedWord{};

    // A new profile of the manager: every column and test type, no charts, 800 x 600, 3D.
    static TReportProfile NewProfile(const std::string& name);
    bool IncludesType(int k) const { return k >= 0 && k < 40 && (TestTypes >> k & 1) != 0; }
    bool ShowsColumn(int j) const { return j >= 0 && j < 8 && (Columns >> j & 1) != 0; }
};

// What a load of a profile file says of it.
struct TReportsLoad {
    // What was read of a file the load did not read whole (ReadInPartText); empty for a file read whole.
    std::string Note;
    // The file was read to its end as its header counts it, and the only profiles left out repeat another
    // one's name or id. The program drops those without a word; the note still says what was read, and
    // the file is still noted so that the first save over it keeps its bytes beside it.
    bool RepeatsOnly = false;
};

class TReportsList {
public:
    int32_t LastID = 0;
    int Count() const { return static_cast<int>(items_.size()); }
    TReportProfile& Item(int index) { return items_[static_cast<size_t>(index)]; }
    const TReportProfile& Item(int index) const { return items_[static_cast<size_t>(index)]; }
    int FindByID(int32_t id) const;
    int IndexOfName(const std::string& name) const;  // without regard to case
    // -1 when a profile of that name exists, or with keepId one of that id; otherwise the new index.
    int Add(const TReportProfile& profile, bool keepId);
    void Delete(int index);
    void Clear();
    // Returns what the load says of a file it did not read whole (nothing for a file read whole); raises
    // as LoadFromStream does, with what was read put after the error.
    TReportsLoad LoadFromFile(const std::string& fileName);
    // Returns whether the file was read whole: false when a profile repeating a name or id was dropped,
    // bytes follow the counted profiles, or the count is below 0 (the profiles its bytes hold are read).
    // Raises when the file ends before the profiles it counts, or inside one, keeping the profiles read.
    bool LoadFromStream(TFileStreamEx& stream);
    void SaveToFile(const std::string& fileName) const;
    void SaveToStream(TFileStreamEx& stream) const;

private:
    std::vector<TReportProfile> items_;
    // The last load from a stream: its profiles held against its header, and where it began.
    TListFrame frame_;
    int64_t loadStart_ = 0;
    // The last load agreed with its bytes and left out repeated profiles only.
    bool repeatsOnly_ = false;
};

// The one list of the program.
TReportsList& ReportProfiles();
// program folder + "qlrep.lst".
std::string ReportProfilesPath();

}  // namespace nv::tessaly
