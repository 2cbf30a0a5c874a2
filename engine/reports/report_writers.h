#pragma once
// The writers of the report kinds, one file each, and what the text-file kinds share. Every writer
// takes (folder id, recursion mode, profile, silent, file name) and returns true when the file was
// written completely.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/lists/report_list.h"

namespace nv {

using TReportWriter = bool (*)(int32_t folderId, int recursionMode, const TReportProfile& profile, bool silent,
                               const std::string& fileName);

bool WriteHTMLReport(int32_t folderId, int recursionMode, const TReportProfile& profile, bool silent,
                     const std::string& fileName);
bool WriteWMLReport(int32_t folderId, int recursionMode, const TReportProfile& profile, bool silent,
                    const std::string& fileName);
bool WriteDBFReport(int32_t folderId, int recursionMode, const TReportProfile& profile, bool silent,
                    const std::string& fileName);
bool WriteCompactHTMLReport(int32_t folderId, int recursionMode, const TReportProfile& profile, bool silent,
                            const std::string& fileName);
bool WriteCustomHTMLReport(int32_t folderId, int recursionMode, const TReportProfile& profile, bool silent,
                           const std::string& fileName);
bool WriteTextReport(int32_t folderId, int recursionMode, const TReportProfile& profile, bool silent,
                     const std::string& fileName);

// Builds the report text with build and writes it to fileName (already resolved). An error while
// building is reported (ReportError) and, when errorLine gives one, the text so far and that line are
// written; result false. A file that cannot be created: "Cannot create file", result false. Success
// writes "<what> report created (file: name)" to the log when successes are logged.
bool WriteTextKindReport(const std::string& fileName, bool silent, const std::string& what,
                         std::string (*errorLine)(const std::string& message),
                         const std::function<void(std::string& out)>& build);

// The seven counts of the total macros: total, good, bad, unknown, disabled, wait for master, out of
// schedule, over the tests selected with exclusion bit 1.
std::array<int, 7> CountReportTests(int32_t folderId, int recursionMode, const TReportProfile& profile);

// The external header or footer (word "header" or "footer") with its macros replaced; empty, after a
// warning, when it cannot be read or is empty.
std::string ReadReportTemplateFile(const std::string& fileName, const std::string& word,
                                   const TReportProfile& profile, int32_t folderId, int recursionMode, bool silent);

}  // namespace nv
