#pragma once
// A system installed into a temporary root as the installer leaves it: the program folder with the
// programs, their settings, lists, logs, backups and samples, the uninstaller copy, the desktop, program
// group and start-up links (desktop entries), the uninstall entry and the product keys in the registry
// stores, and service units enabled with systemctl under the root. HOME, the XDG folders, the registry
// and the unit folder all point into the root while the object lives.
#include <map>
#include <string>
#include <vector>

namespace nvtest {

class InstalledTree {
public:
    InstalledTree();
    ~InstalledTree();
    InstalledTree(const InstalledTree&) = delete;
    InstalledTree& operator=(const InstalledTree&) = delete;

    // Lays the installation out; setupProgram is copied in as the uninstaller (empty: a small file).
    void LayOut(const std::string& setupProgram = "");

    // A path below the root.
    std::string Path(const std::string& rel) const { return root_ + "/" + rel; }
    const std::string& Root() const { return root_; }
    // The program folder, with a trailing '/'.
    std::string Program() const { return root_ + "/opt/norvane4/"; }
    std::string Uninstaller() const { return Program() + "UnInstal"; }
    std::string Units() const { return root_ + "/etc/systemd/system"; }
    std::string Group() const { return root_ + "/data/applications/Norvane"; }
    std::string StartupLink() const { return root_ + "/config/autostart/Norvane.desktop"; }
    std::string DesktopLink() const { return root_ + "/home/Desk top/Norvane.desktop"; }
    std::string SystemRegistry() const { return root_ + "/etc/norvane/registry.ini"; }
    std::string UserRegistry() const { return root_ + "/config/norvane/registry.ini"; }

    // The links made again to start programs through symbolic links: the start-up link starts
    // "norvan-beta" in the program folder, a link to another folder's monitor (OtherMonitor()); the
    // desktop link starts our monitor through a chain of two links under home/bin; the program group's
    // links start it through home/bin/norvan-old, a link into the program folder that leads nowhere.
    void LinkThroughSymlinks();
    std::string OtherMonitor() const { return root_ + "/srv/other norvane/norvan"; }
    // A socket in the program folder owned by another account (nobody), as its monitor leaves it; false
    // when it cannot be given away (only root can).
    bool OtherAccountsSocket(const std::string& name) const;

    // The files laid out in the program folder, relative to it (the uninstaller not among them).
    const std::vector<std::string>& Files() const { return files_; }
    // The services whose units were installed and enabled.
    static const std::vector<std::string>& InstalledServices();

    // Each registry section of a store with its value names, as Python's configparser reads the file:
    // "section:name,name|section:...".
    static std::string RegistrySections(const std::string& store);
    // Every entry below root as "path mode bytes" (a link as "-> target", never followed), for a
    // byte-for-byte comparison before and after.
    static std::string Snapshot(const std::string& root);
    // "enabled", "disabled", or what systemctl says about a unit that is not there.
    std::string UnitState(const std::string& service) const;

private:
    void Write(const std::string& rel, const std::string& text, unsigned mode = 0644);

    std::string root_;
    std::vector<std::string> files_;
    std::map<std::string, std::string> oldEnv_;
    std::vector<std::string> unsetEnv_;
};

}  // namespace nvtest
