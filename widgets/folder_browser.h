#pragma once
// The folder and computer browser: a local root opens Qt's folder dialog, the network root a tree of
// workgroups, servers, shares and folders read through the share library, with a box for a computer
// typed by name. Folders come back as "\\server\share\path", computers by their name.
#include <QObject>

#include <string>

class QWidget;

namespace nv {

// The browse flags, as bits of Flags.
enum TBrowseFlag : int {
    bf_ReturnOnlyFSDIRS = 1,
    bf_DontGoBelowDomain = 2,
    bf_statustext = 4,
    bf_ReturnFSanceStors = 8,
    bf_EditBox = 16,
    bf_BrowseForComputer = 4096,
    bf_BrowseForPrinter = 8192,
};

// The root of the browse tree.
enum TBrowseLocation {
    bl_STANDART, bl_CUSTOM, bl_DESKTOP, bl_PROGRAMS, bl_CONTROLS, bl_PRINTERS, bl_PERSONAL, bl_FAVORITES,
    bl_STARTUP, bl_RECENT, bl_SENDTO, bl_BITBUCKET, bl_STARTMENU, bl_DESKTOPDIRECTORY, bl_DRIVES, bl_NETWORK,
    bl_NETHOOD, bl_FONTS, bl_TEMPLATES, bl_COMMON_STARTMENU, bl_COMMON_PROGRAMS, bl_COMMON_STARTUP,
    bl_COMMON_DESKTOPDIRECTORY, bl_APPDATA, bl_PRINTHOOD
};

// The local folder a root stands for (ending in '/'); empty for the network roots. customRoot serves
// bl_CUSTOM; roots that have no folder here start at the home folder.
std::string BrowseRootFolder(TBrowseLocation root, const std::string& customRoot);

class TBrowseForFolder : public QObject {
    Q_OBJECT
public:
    explicit TBrowseForFolder(QWidget* Owner = nullptr);

    std::string DisplayName;                     // the chosen item's name, set by Execute
    std::string StatusText = "Plase select folder";
    std::string FolderName = "/";                // the start selection; after Execute the chosen path
    int Flags = 0;                               // TBrowseFlag bits
    TBrowseLocation Root = bl_STANDART;
    std::string Caption = "Select Folder";
    std::string CustomRoot;                      // the folder of bl_CUSTOM

    // Shows the browser modally over the owner's window; true when an item was chosen, which then is in
    // FolderName (empty for a computer or a workgroup, which have no path) and DisplayName. Without a
    // choice nothing changes.
    bool Execute();

private:
    QWidget* owner_;
};

}  // namespace nv
