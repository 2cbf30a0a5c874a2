#pragma once
// Report profiles: what a report holds (kind, tests by status and method, columns) and how it looks,
// stored in RepPList.lst.
#include <array>
#include <cstdint>
#include <string>

#include "core/lists/profile_list.h"

namespace nv {

enum TReportKind : uint8_t { rkHTML = 0, rkWML = 1, rkDBF = 2, rkTXT = 3, rkCompactHTML = 4, rkCustomHTML = 5 };

extern const std::array<const char*, 6> ReportKindNames;
extern const std::array<const char*, 7> ReportStatusNames;
extern const std::array<const char*, 3> CompactLayoutNames;

struct TReportColumn {
    uint8_t Code = 0;              // display field id 0..37
    std::array<uint8_t, 3> Spare1{};
    int32_t Width = -1;            // -1: not set
    uint8_t Include = 0;
    uint8_t Alignment = 0;         // 0 left, 1 center
    std::array<uint8_t, 2> Spare2{};
};

constexpr int kReportColumnCount = 48;
constexpr int kReportStatusGroups = 7;

struct TReportProfile {
    std::string Name;
    int32_t ID = 0;
    uint8_t Kind = rkHTML;
    uint8_t UseExtHeader = 0;
    uint8_t UseExtFooter = 0;
    std::string ExtHeaderFile;
    std::string ExtFooterFile;
    uint8_t StatusFlags = 0;               // 1 good, 2 bad, 4 unknown, 8 wait for master, 16 out of
                                           // schedule, 32 not tested, 64 disabled
    std::array<uint8_t, 5> TestTypes{};    // bit i: tests of method id i
    std::array<TReportColumn, kReportColumnCount> Columns{};
    uint8_t CompactLayout = 0;
    int16_t DisplayField = -1;
    int16_t ItemHeight = 0;
    int16_t ItemWidth = 0;
    uint8_t AutoRefresh = 0;
    int16_t RefreshPeriod = 0;
    uint8_t TemplatesSet = 0;
    std::string HeaderTemplate;
    std::string FooterTemplate;
    std::string FolderTitleTemplate;
    std::string GapTemplate;
    std::array<std::string, kReportStatusGroups> ItemTemplates;
    std::string FolderSummaryTemplate;
    std::array<std::string, 2> ReservedTexts;
    std::array<uint8_t, 19> ReservedBytes{};
    int32_t PaletteID = 0;

    bool TakesMethod(int methodId) const {
        return methodId >= 0 && methodId < 40 && (TestTypes[static_cast<size_t>(methodId / 8)] >> (methodId % 8)) & 1;
    }
};

TListFileFormat ReportsFileFormat();

class TReportsList : public TProfileList<TReportProfile> {
public:
    TReportsList() : TProfileList(ReportsFileFormat()) {}

protected:
    void ReadRecord(TFileStreamEx& s, TReportProfile& rec, uint16_t version) override;
    void WriteRecord(TFileStreamEx& s, const TReportProfile& rec) const override;
};

extern TReportsList* ReportsList;

}  // namespace nv
