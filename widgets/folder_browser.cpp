/*
 * Lets the user choose a folder or a computer, with FolderName as both the start selection and the
 * result. Execute turns Root into a folder through BrowseRootFolder; an empty answer or the
 * computer flag leads to the network tree, anything else to Qt's directory dialog. Both ways write
 * FolderName and DisplayName only after acceptance, so a cancelled run keeps the earlier
 * selection.
 */
#include "widgets/folder_browser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

#include <cstdlib>

#include "widgets/network_browser.h"
#include "platform/shell_folders.h"

namespace nv {

namespace {

// With HOME unset or empty this gives "/", so the paths built on it stay absolute.
std::string Home() {
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "") + "/";
}

// Only an absolute value of the variable counts, as the XDG base directory rules ask. With
// HOME=/home/u, XDG_CONFIG_HOME=conf is passed over and the result is /home/u/.config/.
std::string XdgFolder(const char* variable, const char* underHome) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return std::string(value) + "/";
    return Home() + underHome + "/";
}

}  // namespace

// Execute takes an empty result as the sign for the network tree, so a root meant to be local has
// to return a folder here.
std::string BrowseRootFolder(TBrowseLocation root, const std::string& customRoot) {
    switch (root) {
        case bl_STANDART:
        case bl_DRIVES:
            return "/";
        case bl_CUSTOM:
            // "/srv" becomes "/srv/". An empty custom root falls back to "/" because an empty
            // result would open the network tree instead.
            if (!customRoot.empty()) return customRoot.back() == '/' ? customRoot : customRoot + "/";
            return "/";
        case bl_DESKTOP:
        case bl_DESKTOPDIRECTORY:
        case bl_COMMON_DESKTOPDIRECTORY:
            return GetDesktopFolder();
        case bl_PROGRAMS:
        case bl_STARTMENU:
            return GetProgramsFolder();
        case bl_COMMON_PROGRAMS:
        case bl_COMMON_STARTMENU:
            return "/usr/share/applications/";
        case bl_STARTUP:
            return GetStartupFolder();
        case bl_COMMON_STARTUP:
            return "/etc/xdg/autostart/";
        case bl_APPDATA:
            return XdgFolder("XDG_CONFIG_HOME", ".config");
        case bl_FONTS:
            return XdgFolder("XDG_DATA_HOME", ".local/share") + "fonts/";
        case bl_BITBUCKET:
            return XdgFolder("XDG_DATA_HOME", ".local/share") + "Trash/files/";
        case bl_TEMPLATES:
            return Home() + "Templates/";
        case bl_NETWORK:
        case bl_NETHOOD:
            return {};
        default:
            return Home();  // folders this system does not keep (favourites, recent, send to, printers, ...)
    }
}

// The owner is also the QObject parent and deletes this object with itself, so an owned instance
// must be on the heap or be destroyed before its owner.
TBrowseForFolder::TBrowseForFolder(QWidget* Owner) : QObject(Owner), owner_(Owner) {}

bool TBrowseForFolder::Execute() {
    QWidget* parent = owner_ ? owner_->window() : nullptr;
    const std::string rootFolder = BrowseRootFolder(Root, CustomRoot);
    if (rootFolder.empty() || (Flags & bf_BrowseForComputer)) {
        TNetworkBrowser browser(parent, QString::fromStdString(Caption), QString::fromStdString(StatusText),
                                (Flags & bf_BrowseForComputer) != 0, (Flags & bf_ReturnOnlyFSDIRS) != 0,
                                (Flags & bf_DontGoBelowDomain) != 0);
        if (!FolderName.empty()) browser.SelectPath(FolderName);
        if (browser.exec() != QDialog::Accepted) return false;
        FolderName = browser.ChosenPath();
        DisplayName = browser.ChosenName();
        return true;
    }

    QFileDialog dialog(parent, QString::fromStdString(Caption));
    // Qt's own dialog, the same on every desktop: the start folder and selection below hold in it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QString start = QString::fromStdString(FolderName);
    QFileInfo startInfo(start);
    // An existing folder in FolderName goes before the root; the root's folder is used when the
    // name is empty or is no folder.
    if (!start.isEmpty() && startInfo.isDir()) {
        // The start folder is shown selected in its parent.
        const QString clean = QDir::cleanPath(startInfo.absoluteFilePath());
        // "/" has no parent to be selected in, so it is opened itself. "/srv/data/" is cleaned to
        // "/srv/data", which opens /srv with data selected; with the trailing slash left on, the
        // file name would be empty.
        if (clean == "/") {
            dialog.setDirectory(clean);
        } else {
            dialog.setDirectory(QFileInfo(clean).absolutePath());
            dialog.selectFile(QFileInfo(clean).fileName());
        }
    } else {
        dialog.setDirectory(QString::fromStdString(rootFolder));
    }
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    const QString path = QDir::cleanPath(chosen.first());
    FolderName = path.toStdString();
    // The file name of "/" is empty, so the path itself then serves as the display name.
    const QString name = QFileInfo(path).fileName();
    DisplayName = (name.isEmpty() ? path : name).toStdString();
    return true;
}

}  // namespace nv
