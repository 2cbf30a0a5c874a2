/*
 * Describes the report profile file and converts profiles to and from its records. A record is a
 * plain run of fields without tags, so ReadRecord and WriteRecord must agree on order and size;
 * they share the gap sizes and VersionSixTexts for that. Reading accepts versions 5 to 7, while
 * writing produces the current layout alone. Once the fields are in, ReadRecord gives late columns
 * that were never set a width from the settings.
 */
#include "core/lists/report_list.h"

#include "core/files/list_keys.h"
#include "core/settings/settings.h"

namespace nv {

TReportsList* ReportsList = nullptr;

const std::array<const char*, 6> ReportKindNames = {"HTML", "WML", "DBF", "TXT", "Compact HTML", "Custom HTML"};
const std::array<const char*, 7> ReportStatusNames = {
    "with \"Good\" status", "with \"Bad\" status", "with \"Unknown\" status", "Wait for Master",
    "Out of schedule",      "Not tested",         "Disabled"};
const std::array<const char*, 3> CompactLayoutNames = {"Group tests by folders", "Table", "All tests in one block"};

TListFileFormat ReportsFileFormat() {
    TListFileFormat f;
    f.signature = "YqNvReport";
    f.currentVersion = 7;
    f.lowestVersion = 5;
    f.lastIdFromVersion = 7;
    f.key = kReportsListKey;
    f.wrongSignatureText = "File is corrupt, or is not a report profile file";
    f.versionText = "Unsupported file version, please the download latest version of Norvane";
    f.tooFewRecordsText = "Cannot read list of report profiles. File may be corrupt";
    return f;
}

namespace {
constexpr size_t kGap1 = 15;  // reserved after StatusFlags, written as 0xFF
constexpr size_t kGap2 = 11;  // reserved after TestTypes, written as 0xFF
// The comment-line and "Test by" columns were added later; profiles that never set them get them
// excluded with the program's default widths.
constexpr int kLateColumnsFirst = 33;
constexpr int kLateColumnsLast = 37;

// The width the program's column layout gives the column with that field id.
int32_t DefaultLayoutColumnWidth(int fieldId) {
    const auto settings = Settings();
    const TColumnLayout& layout = settings->MonitorColumns.Layout;
    for (const TColumnEntry& e : layout)
        if (e.FieldId == fieldId) return e.Width;
    return layout[static_cast<size_t>(fieldId)].Width;
}

// The eleven texts that records above version 5 carry, in file order. As a template it gives the
// reader pointers to write through and the writer const ones; they point into p and are valid only
// while p lives.
template <class P>
auto VersionSixTexts(P& p) {
    return std::array{&p.HeaderTemplate,   &p.FooterTemplate,   &p.FolderTitleTemplate, &p.GapTemplate,
                      &p.ItemTemplates[0], &p.ItemTemplates[1], &p.ItemTemplates[2],    &p.ItemTemplates[3],
                      &p.ItemTemplates[4], &p.ItemTemplates[5], &p.ItemTemplates[6]};
}
}  // namespace

void TReportsList::ReadRecord(TFileStreamEx& s, TReportProfile& p, uint16_t version) {
    p.Name = s.ReadString();
    p.ID = s.ReadInt32();
    p.Kind = s.ReadByte();
    p.UseExtHeader = s.ReadByte();
    p.UseExtFooter = s.ReadByte();
    p.ExtHeaderFile = s.ReadString();
    p.ExtFooterFile = s.ReadString();
    p.StatusFlags = s.ReadByte();
    // The gap's contents are dropped here, and the next save fills it with 0xFF.
    s.ReadBytes(kGap1);
    s.ReadBuffer(p.TestTypes.data(), p.TestTypes.size());
    s.ReadBytes(kGap2);
    for (TReportColumn& c : p.Columns) {
        c.Code = s.ReadByte();
        s.ReadBuffer(c.Spare1.data(), c.Spare1.size());
        c.Width = s.ReadInt32();
        c.Include = s.ReadByte();
        c.Alignment = s.ReadByte();
        s.ReadBuffer(c.Spare2.data(), c.Spare2.size());
    }
    p.CompactLayout = s.ReadByte();
    p.DisplayField = s.ReadInt16();
    p.ItemHeight = s.ReadInt16();
    p.ItemWidth = s.ReadInt16();
    p.AutoRefresh = s.ReadByte();
    p.RefreshPeriod = s.ReadInt16();
    // A version 5 record goes straight from RefreshPeriod to FolderSummaryTemplate. The skipped
    // fields keep the values of the fresh record; reading them anyway would shift everything after
    // them.
    if (version > 5) {
        p.TemplatesSet = s.ReadByte();
        for (std::string* t : VersionSixTexts(p)) *t = s.ReadString();
    }
    p.FolderSummaryTemplate = s.ReadString();
    for (std::string& t : p.ReservedTexts) t = s.ReadString();
    s.ReadBuffer(p.ReservedBytes.data(), p.ReservedBytes.size());
    p.PaletteID = s.ReadInt32();

    for (int i = kLateColumnsFirst; i <= kLateColumnsLast; ++i) {
        TReportColumn& c = p.Columns[static_cast<size_t>(i)];
        // Slot 34 with Code 34 and Width -1 becomes excluded and gets the layout's width; with
        // Width 60 it stays as stored. The range check on Code also keeps DefaultLayoutColumnWidth
        // to ids 33 to 37.
        if (c.Code >= kLateColumnsFirst && c.Code <= kLateColumnsLast && c.Width == -1) {
            c.Include = 0;
            c.Width = DefaultLayoutColumnWidth(c.Code);
        }
    }
}

void TReportsList::WriteRecord(TFileStreamEx& s, const TReportProfile& p) const {
    // Sixteen bytes cover both gaps. A gap enlarged beyond 16 would be written short, since substr
    // stops at the end of the string, and the reader would lose its place.
    const std::string ff(16, '\xFF');
    s.WriteString(p.Name);
    s.WriteInt32(p.ID);
    s.WriteByte(p.Kind);
    s.WriteByte(p.UseExtHeader);
    s.WriteByte(p.UseExtFooter);
    s.WriteString(p.ExtHeaderFile);
    s.WriteString(p.ExtFooterFile);
    s.WriteByte(p.StatusFlags);
    s.WriteRaw(ff.substr(0, kGap1));
    s.WriteBuffer(p.TestTypes.data(), p.TestTypes.size());
    s.WriteRaw(ff.substr(0, kGap2));
    for (const TReportColumn& c : p.Columns) {
        s.WriteByte(c.Code);
        s.WriteBuffer(c.Spare1.data(), c.Spare1.size());
        s.WriteInt32(c.Width);
        s.WriteByte(c.Include);
        s.WriteByte(c.Alignment);
        s.WriteBuffer(c.Spare2.data(), c.Spare2.size());
    }
    s.WriteByte(p.CompactLayout);
    s.WriteInt16(p.DisplayField);
    s.WriteInt16(p.ItemHeight);
    s.WriteInt16(p.ItemWidth);
    s.WriteByte(p.AutoRefresh);
    s.WriteInt16(p.RefreshPeriod);
    s.WriteByte(p.TemplatesSet);
    for (const std::string* t : VersionSixTexts(p)) s.WriteString(*t);
    s.WriteString(p.FolderSummaryTemplate);
    for (const std::string& t : p.ReservedTexts) s.WriteString(t);
    s.WriteBuffer(p.ReservedBytes.data(), p.ReservedBytes.size());
    s.WriteInt32(p.PaletteID);
}

}  // namespace nv
