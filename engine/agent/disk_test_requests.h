#pragma once
// The request texts of the disk and file tests run on a remote agent, and the 64-bit numbers of their
// replies.
#include <cstdint>
#include <string>

namespace nv {

constexpr char kAgentDiskSpaceCommand[] = "TEST-DiskSpace";
constexpr char kAgentUncCommand[] = "TEST-UNC";
constexpr char kAgentFolderSizeCommand[] = "TEST-FolderSize";
constexpr char kAgentFileExistsCommand[] = "TEST-FileExists";
constexpr char kAgentFileCrcCommand[] = "TEST-FileCRC";
constexpr char kAgentFileCompareCommand[] = "TEST-FileCompare";
constexpr char kAgentCountFilesCommand[] = "TEST-CountFiles";


// "TEST-DiskSpace": the drive letter.
std::string AgentDiskSpaceRequest(const std::string& drive);
// "TEST-UNC": the share, then user name and password when the connect flag is set.
std::string AgentUncRequest(const std::string& share, bool connect, const std::string& user,
                            const std::string& password);
// "TEST-FolderSize": the path (macros already expanded) and the subfolders flag.
std::string AgentFolderSizeRequest(const std::string& path, bool subFolders);
// "TEST-FileExists": the path.
std::string AgentFileExistsRequest(const std::string& path);
// "TEST-FileCRC": the file.
std::string AgentFileCrcRequest(const std::string& file);
// "TEST-FileCompare" for alert mode 0-5: "1", both names and the three check flags (modes 0, 1); "2" and
// both names (2, 3); "3", the file, the text, case and whole-word flags (4, 5).
std::string AgentFileCompareRequest(int alertMode, const std::string& name1, const std::string& name2,
                                    bool checkTime, bool checkSize, bool checkContent, bool caseSensitive,
                                    bool wholeWords);
// "TEST-CountFiles": folder, mask, subfolders flag, count mode and count value.
std::string AgentCountFilesRequest(const std::string& folder, const std::string& mask, bool subFolders,
                                   int countMode, int64_t countValue);

}  // namespace nv
