// "Generate reports": the report slots of a folder, silently (an action never waits on a box).
#include "core/model/custom_test.h"
#include "core/model/folders_list.h"
#include "engine/actions/custom_action.h"
#include "engine/reports/reports.h"

namespace nv {

template <>
void TActionOf<2>::Execute(TFolderRec* folder, TCustomTest* test) {
    int32_t folderId = Rec.FolderId;
    if (Rec.ContainingFolder) folderId = test ? test->FolderId : folder ? folder->Id : 0;
    const TFoldersList* folders = ReportFolders();
    // A folder deleted since the action was set up: nothing to report on.
    if (!folders || !folders->FindById(folderId)) return;
    const TReportsRec settings = folders->GetReportSettingsById(folderId);
    GenerateFolderReports(folderId, settings, Rec.RecursionMode, true);
}

}  // namespace nv
