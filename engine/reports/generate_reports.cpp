// The entry points: a folder's six report slots, one report by its profile's kind, and what the
// text-file writers share (writing, errors, external header and footer, the counts of the totals).
#include <array>
#include <cctype>
#include <optional>

#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/exceptions.h"
#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/model/test_list.h"
#include "core/settings/settings_helpers.h"
#include "engine/actions/action_dispatcher.h"
#include "engine/actions/action_host.h"
#include "engine/logging/logging.h"
#include "engine/reports/report_common.h"
#include "engine/reports/report_macros.h"
#include "engine/reports/report_writers.h"
#include "engine/reports/reports.h"

namespace nv {

namespace {

// A profile of a kind number no writer knows (a damaged or newer list file).
bool UnknownKind(int32_t, int, const TReportProfile& profile, bool silent, const std::string&) {
    ReportError(silent, "unknown report kind " + std::to_string(profile.Kind));
    return false;
}

// By kind: HTML, WML, DBF, text, compact HTML, custom HTML.
constexpr std::array<TReportWriter, 6> kWriters{WriteHTMLReport, WriteWMLReport, WriteDBFReport, WriteTextReport,
                                                WriteCompactHTMLReport, WriteCustomHTMLReport};

// A header or footer is a page's top or bottom of HTML: one past this size is no template, and is not
// read into memory (in the main thread) to find that out.
constexpr size_t kTemplateFileBound = 16 * 1024 * 1024;

std::string WithProgramFolder(const std::string& name) {
    return !name.empty() && name[0] != '/' ? ProgramFolder() + name : name;
}

}  // namespace

bool WriteTextKindReport(const std::string& fileName, bool silent, const std::string& what,
                         std::string (*errorLine)(const std::string& message),
                         const std::function<void(std::string& out)>& build) {
    std::string text;
    try {
        build(text);
    } catch (const std::exception& e) {
        if (errorLine && !dynamic_cast<const EInOutError*>(&e)) {
            text += errorLine(e.what());
            try {
                WriteReportFile(fileName, text);
            } catch (const std::exception&) {
                // The first error is the one reported.
            }
        }
        ReportError(silent, e.what());
        return false;
    }
    try {
        WriteReportFile(fileName, text);
    } catch (const std::exception& e) {
        ReportError(silent, e.what());
        return false;
    }
    ReportSuccess(what, fileName);
    return true;
}

std::array<int, 7> CountReportTests(int32_t folderId, int recursionMode, const TReportProfile& profile) {
    std::array<int, 7> n{};
    WalkReportFolders(folderId, recursionMode, [&](int32_t id) {
        for (const TCustomTest* t : SelectReportTests(id, kExcludeHTML, profile)) {
            const uint8_t s = ReportStatusOf(*t);
            ++n[0];
            if (IsStatusGood(s)) ++n[1];
            else if (IsStatusBad(s)) ++n[2];
            else if (IsStatusUnknown(s)) ++n[3];
            if (t->Disabled) ++n[4];
            if (s == 11) ++n[5];
            if (s == 12) ++n[6];
        }
    });
    return n;
}

std::string ReadReportTemplateFile(const std::string& fileName, const std::string& word,
                                   const TReportProfile& profile, int32_t folderId, int recursionMode, bool silent) {
    try {
        // A FIFO would hold the main thread until a writer came, and /dev/zero never ends: what is no
        // regular file is refused unread, and the reason follows the warning.
        std::string text = ReadWholeFile(WithProgramFolder(fileName), kTemplateFileBound);
        if (text.empty()) throw EInOutError("File is empty");
        TMacroText macros(text, TMacroQuoting::None);
        std::optional<std::array<int, 7>> totals;
        ExpandCommonReportMacros(macros, ReportPaletteOf(profile), [&]() -> const std::array<int, 7>& {
            if (!totals) totals = CountReportTests(folderId, recursionMode, profile);
            return *totals;
        });
        text = macros.Str();
        return text;
    } catch (const std::exception& e) {
        std::string warning = "Warning: Cannot read HTML " + word + " file \"" + fileName + "\"";
        if (dynamic_cast<const ENotRegularFile*>(&e) || dynamic_cast<const EFileTooLarge*>(&e))
            warning += std::string("\r\n") + e.what();
        if (silent) {
            if (TActionHost* host = CurrentActionHost()) host->WriteLog(warning);
            else WriteLog(warning);
        } else {
            CurrentPrompt().MessageDlg(warning, TMsgDlgType::mtWarning, mbOK);
        }
        return {};
    }
}

bool GenerateReport(int32_t folderId, int recursionMode, const TReportProfile& profile, bool silent,
                    const std::string& fileName) {
    const std::string name = ResolveReportFileName(fileName);
    if (!ReportFolders() || !ReportTests()) {
        ReportError(silent, "no test list to report on");
        return false;
    }
    const TReportWriter writer = profile.Kind < kWriters.size() ? kWriters[profile.Kind] : UnknownKind;
    return writer(folderId, recursionMode, profile, silent, name);
}

int GenerateFolderReports(int32_t folderId, const TReportsRec& settings, int recursionMode, bool silent) {
    int written = 0;
    for (const TReportSlot& slot : settings.Reports) {
        if (!slot.Enabled || !ReportsList) continue;
        const TReportProfile* found = ReportsList->FindByID(slot.ProfileId);
        if (!found) continue;
        // A copy: a report's error box runs the event loop, and the list may be reloaded meanwhile.
        const TReportProfile profile = *found;
        if (Trim(slot.FileName).empty()) {
            if (!silent)
                CurrentPrompt().MessageDlg("File name not specified for report \"" + profile.Name + "\"",
                                           TMsgDlgType::mtError, mbOK);
            continue;
        }
        if (GenerateReport(folderId, recursionMode, profile, silent, slot.FileName)) ++written;
    }
    if (settings.RunActions) ExecuteScheduledActions(settings.ActionProfileId, folderId);
    return written;
}

}  // namespace nv
