#pragma once
// Opening the common, system and private logs in the viewer chosen for their kind: the built-in log
// viewer, the desktop's handler for the file, or a viewer command with %LOG% standing for the file.
#include <string>
#include <vector>

namespace nv {

// [LogViewers] mode for a log kind (0 HTML, 1 text, 2 DBF): 0 built-in viewer, 1 desktop handler,
// 2 the viewer command.
int ViewerModeOfKind(int kind);
// The kind of a private log by its name: 0 for ".htm"/".html", 2 for ".dbf" (any case), else 1.
int PrivateLogKind(const std::string& fileName);

// Every "%LOG%", in any case, replaced by fileName.
std::string ReplaceLogMacro(const std::string& text, const std::string& fileName);

// Splits command into words first (so a file name with blanks or quotes stays one argument), replaces
// %LOG% inside each word and starts it without waiting: in the folder of the whole command, else of its
// first word, else the current one. False with errno set when every try failed.
bool RunViewerCommand(const std::string& command, const std::string& fileName);
// The words RunViewerCommand starts and the folders it tries, in order.
std::vector<std::string> ViewerCommandWords(const std::string& command, const std::string& fileName);
std::vector<std::string> ViewerCommandFolders(const std::string& command, const std::string& fileName);

enum class TLogOpen { BuiltInViewer, Started, Failed };

// Opens fileName as a log of that kind by its viewer mode. Failures are shown as "Error: " and the
// system's text. BuiltInViewer: the caller shows the file in the built-in viewer.
TLogOpen OpenLogFile(const std::string& fileName, int kind);

}  // namespace nv
