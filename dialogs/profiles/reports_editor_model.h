#pragma once
// The report profiles editor without widgets: the profile list commands with their texts, a new
// profile's defaults, the external file names as they are stored, the fields moved with their
// widths, the default templates of a custom HTML report, and the list file written on OK and read
// back on Cancel.
#include <array>
#include <string>
#include <vector>

#include "core/lists/report_list.h"
#include "dialogs/list_editor_model.h"

namespace nv::dialogs {

// The fields of the report's field list: the first 38 layout entries.
constexpr int kReportShownColumns = 38;

// What the controls enable for a report kind.
struct TReportKindControls {
    bool ExternalFiles;  // header and footer files: HTML and Compact HTML
    bool Palette;        // colour scheme: HTML, Compact HTML and Custom HTML
    bool Fields;         // field list: every kind but Custom HTML
    bool Attributes;     // attributes button: Compact HTML and Custom HTML
};
TReportKindControls ControlsOfKind(int kind);

// The default templates of a custom HTML report, with the report generator's macros.
struct TCustomTemplates {
    std::string Header, FolderTitle, FolderSummary, Gap, Footer;
    std::array<std::string, kReportStatusGroups> Items;
};
const TCustomTemplates& DefaultCustomTemplates();

class TReportsEditorModel : public TListEditorModel {
public:
    TReportsEditorModel(TReportsList& list, std::string fileName);

    int Count() const override { return list_.Count(); }
    std::string NameAt(int index) const override { return list_.Item(index)->Name; }
    int IndexOfName(const std::string& name) const override { return list_.IndexOfName(name); }
    int AddNamed(const std::string& name) override;
    int AddCopyOf(int index, const std::string& name) override;
    void SetName(int index, const std::string& name) override { list_.Item(index)->Name = name; }
    void DeleteAt(int index) override { list_.Delete(index); }
    void SaveList() override { list_.SaveToFile(fileName_); }
    void ReloadList() override;
    // Trimmed, with runs of blanks reduced to one.
    std::string NormalizeName(const std::string& answer) const override;

    TReportsList& List() const { return list_; }

    // A new profile: HTML, hosts Good, Bad, Unknown and Wait for Master, every test type, the first
    // palette, the program's column layout; the rest zero.
    static TReportProfile NewProfile(const std::string& name);
    // An external file name as stored: without double quotes; a bare name in the program folder, a
    // name with a folder part made absolute. Empty stays empty.
    static std::string StoredFileName(const std::string& typed);
    // Swaps layout entries a and b (field id, width and the rest).
    static void SwapColumns(TReportProfile& profile, int a, int b);
    // Moves entry from to position to by successive swaps.
    static void MoveColumn(TReportProfile& profile, int from, int to);

private:
    TReportsList& list_;
    std::string fileName_;
    std::vector<TReportProfile> opened_;
    int32_t openedLastID_ = 0;
};

}  // namespace nv::dialogs
