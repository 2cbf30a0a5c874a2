/*
 * Builds an installation inside a new temporary folder and points the process's environment at it,
 * so that programs under test look up their home, registry and units there. The constructor makes
 * the root and swaps the variables; LayOut then writes files, links, registry keys and units, and
 * LinkThroughSymlinks may replace some of the links afterwards. The environment belongs to the
 * whole process, so two trees should not be alive at once. Snapshot, RegistrySections and
 * UnitState read the result back for comparison, and the destructor restores the variables and
 * deletes the root.
 */
#include "tests/setup/uninstall/installed_tree.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/base/atomic_file.h"
#include "platform/registry.h"
#include "platform/service.h"
#include "platform/shell_folders.h"
#include "platform/unit_service_control.h"
#include "tests/support/run_tool.h"

namespace nvtest {
namespace fs = std::filesystem;

namespace {

// What the installation and the programs leave in the program folder.
const std::vector<std::string> kInstalledFiles = {
    "norvan", "tessaly", "velmora", "oxa_mgr", "oxa_cfg",
    "norvan.ini", "tessaly.ini", "velmora.ini", "oxa_mgr.ini", "oxa.ini", "NVL_Mgr.ini",
    "actions.lst", "schedule.lst", "holidays.lst", "MailList.lst", "Palettes.lst", "RepPList.lst", "prbypass.lst",
    "proxies.lst", "agents.lst", "qlrep.lst", "udvmacro.lst", "users.lst", "custmenu.lst", "HostName.lst",
    "services.lst", "nvmonitor.nvl", "actions.~ls", "schedule.~ls", "nvmonitor.~nv", "Examples/sample.~nv",
    "dialup-Office line.params", "Logs/nvmonitor.txt", "Examples/sample.nvl", "Examples/Scripts/check_disk.sh",
    "Examples/QLReports/daily.htm", "help/HTML/mframe.htm", "help/HTML/ql/index.htm",
    "OXA-Win/oxa", "WebService/index.htm", "WebService/images/logo.png",
};

}  // namespace

InstalledTree::InstalledTree() {
    // mkdtemp writes the generated name over the X's, hence the mutable string. root_ must be set
    // before the map below is built, because Path, SystemRegistry and Units all prefix it.
    std::string tmpl = (fs::temp_directory_path() / "norvane-uninst-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    const std::map<std::string, std::string> env = {
        {"HOME", Path("home")},
        {"XDG_CONFIG_HOME", Path("config")},
        {"XDG_DATA_HOME", Path("data")},
        {"XDG_RUNTIME_DIR", Path("run")},
        {"NORVANE_REGISTRY", SystemRegistry()},
        {"NORVANE_UNIT_DIR", Units()},
    };
    // The old value is saved before it is overwritten. A variable set to an empty text comes back
    // empty; one that did not exist goes to unsetEnv_ and is removed again.
    for (const auto& [name, value] : env) {
        if (const char* old = std::getenv(name.c_str())) oldEnv_[name] = old;
        else unsetEnv_.push_back(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    // The programs find their folder by their own file, not by a test's NORVANE_HOME.
    if (const char* old = std::getenv("NORVANE_HOME")) oldEnv_["NORVANE_HOME"] = old;
    ::unsetenv("NORVANE_HOME");
    for (const char* d : {"home", "config", "data", "run"}) fs::create_directories(Path(d));
    ::chmod(Path("run").c_str(), 0700);
}

InstalledTree::~InstalledTree() {
    for (const auto& [name, value] : oldEnv_) ::setenv(name.c_str(), value.c_str(), 1);
    for (const auto& name : unsetEnv_) ::unsetenv(name.c_str());
    // Folders a test closed are opened again so that everything can go.
    std::error_code ec;
    // Each folder is opened when the iterator reaches it, before the increment descends into it.
    // is_directory follows links, so without the is_symlink test chmod would change the folder a
    // link points to, perhaps outside the root. Errors go to ec because a destructor must not
    // throw.
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
    fs::remove_all(root_, ec);
}

const std::vector<std::string>& InstalledTree::InstalledServices() {
    static const std::vector<std::string> services = {"NorvanService", "NVVelmora"};
    return services;
}

// The stream is a temporary that closes at the end of its statement, so the text is written out
// before the mode changes. chmod sets the mode outright, whereas a mode given at creation would be
// cut by the umask.
void InstalledTree::Write(const std::string& rel, const std::string& text, unsigned mode) {
    const std::string path = Program() + rel;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
}

void InstalledTree::LayOut(const std::string& setupProgram) {
    fs::create_directories(Program());
    for (const std::string& f : kInstalledFiles) {
        // A name with neither dot nor slash is a program and gets 0755: "norvan" does,
        // "norvan.ini" does not. "OXA-Win/oxa" fails this test by its slash, so the next line
        // names it separately.
        const bool program = f.find('.') == std::string::npos && f.find('/') == std::string::npos;
        Write(f, "contents of " + f + "\n", program || f == "OXA-Win/oxa" ? 0755 : 0644);
        files_.push_back(f);
    }
    // The message-bus socket of a monitor that did not end cleanly.
    {
        // Binding creates the socket's entry in the folder, and closing the descriptor does not
        // remove it, so a socket that nobody listens on stays behind.
        const int s = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = Program() + "NorvaneMonitor.sock";
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(s);
        if (!bound) throw std::runtime_error("socket not made");
        files_.push_back("NorvaneMonitor.sock");
    }
    // A read-only file of the installation goes as well.
    ::chmod((Program() + "norvan.ini").c_str(), 0444);
    if (setupProgram.empty()) Write("UnInstal", "#!/bin/sh\n", 0755);
    else fs::copy_file(setupProgram, Uninstaller(), fs::copy_options::overwrite_existing);

    // The links, made as the installer makes them.
    std::ofstream(Path("config/user-dirs.dirs")) << "XDG_DESKTOP_DIR=\"$HOME/Desk top\"\n";
    fs::create_directories(Path("home/Desk top"));
    fs::create_directories(Group());
    const std::string p = Program();
    // In the lines that follow, the call stands before "&& made", so each link is attempted even
    // after a failure, and one false lasts until the check at the end.
    bool made = nv::CreateShellLink(p + "norvan", nv::GetDesktopFolder() + "Norvane.desktop", p, "Norvane", "", "");
    made = nv::CreateShellLink(p + "norvan", Group() + "/Norvane.desktop", p, "Norvane", "", "") && made;
    made = nv::CreateShellLink(p + "norvan", Group() + "/NVL Manager.desktop", p, "NVL Manager", "/NVLManager",
                               p + "nvlman.png") && made;
    made = nv::CreateShellLink(p + "UnInstal", Group() + "/UnInstall.desktop", p, "UnInstaller", "", "") && made;
    made = nv::CreateShellLink(p + "norvan", nv::GetStartupFolder() + "Norvane.desktop", p, "Norvane", "", "") && made;
    // DesktopLink() spells the desktop path out by itself, so the folder found through
    // user-dirs.dirs must agree with it, or tests would look in the wrong place.
    if (!made || nv::GetDesktopFolder() != Path("home/Desk top/")) throw std::runtime_error("links not made");

    // The uninstall entry where the installer puts it for this user, and the keys the programs write.
    {
        // Root's entry goes to the system store, anyone else's to the user store. A test that
        // touches the store file has to choose by geteuid in the same way.
        nv::TRegistry reg(::geteuid() == 0 ? nv::TRegistryScope::System : nv::TRegistryScope::User);
        reg.OpenKey("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvane 4", true);
        reg.WriteString("DisplayName", "Advanced Norvane 4");
        reg.WriteString("UninstallString", Uninstaller());
        if (!reg.Commit()) throw std::runtime_error("uninstall entry not written");
    }
    {
        nv::TRegistry reg(nv::TRegistryScope::User);
        reg.OpenKey("Software\\Tarnwell\\Norvane 4", true);
        reg.WriteString("LastRunPath", p + "norvan");
        reg.WriteInteger("OptWizardVer", 1);
        if (!reg.Commit()) throw std::runtime_error("user key not written");
        // The telnet service's window placement, and a key of another program of the same maker.
        reg.OpenKey("Software\\Tarnwell\\Norvane\\Velmora\\Placement", true);
        reg.WriteInteger("Left", 40);
        reg.WriteInteger("Top", 30);
        reg.Commit();
        reg.OpenKey("Software\\Tarnwell\\Lintora", true);
        reg.WriteString("LastRunPath", "/opt/lintora/lintora");
        if (!reg.Commit()) throw std::runtime_error("user keys not written");
    }
    {
        nv::TRegistry reg(nv::TRegistryScope::System);
        reg.OpenKey(nv::kProductRegistryKey, true);
        reg.WriteString("InitData1", "service account");
        reg.Commit();
        reg.OpenKey("Software\\Tarnwell\\Other", true);
        reg.WriteString("Kept", "1");
        reg.Commit();
        reg.OpenKey("SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\NorvanService", true);
        reg.WriteString("EventMessageFile", p + "norvan");
        if (!reg.Commit()) throw std::runtime_error("system keys not written");
    }

    // Units installed and enabled under the root, as "/installservice" leaves them where no manager runs.
    fs::create_directories(Units());
    nv::OfflineServiceControl control(Units());
    for (const std::string& s : InstalledServices())
        nv::InstallService({s, "Advanced " + s, p + "norvan", {"/service"}}, &control);
}

void InstalledTree::LinkThroughSymlinks() {
    fs::create_directories(fs::path(OtherMonitor()).parent_path());
    std::ofstream(OtherMonitor()) << "another folder's monitor\n";
    ::chmod(OtherMonitor().c_str(), 0755);
    fs::create_symlink(OtherMonitor(), Program() + "norvan-beta");
    fs::create_directories(Path("home/bin"));
    // A symbolic link may be made before its target exists. The chain runs from home/bin/norvan
    // over home/bin/nv to the installed norvan; LayOut creates no norvan.gone, so norvan-old leads
    // nowhere.
    fs::create_symlink(Path("home/bin/nv"), Path("home/bin/norvan"));
    fs::create_symlink(Program() + "norvan", Path("home/bin/nv"));
    fs::create_symlink(Program() + "norvan.gone", Path("home/bin/norvan-old"));
    const std::string p = Program();
    bool made = nv::CreateShellLink(p + "norvan-beta", StartupLink(), p, "Norvane", "", "");
    made = nv::CreateShellLink(Path("home/bin/norvan"), DesktopLink(), p, "Norvane", "", "") && made;
    // "NVL Manager.desktop" is not in this list and still starts norvan directly, so the group
    // then holds two links that lead nowhere and one that works.
    for (const char* link : {"/Norvane.desktop", "/UnInstall.desktop"})
        made = nv::CreateShellLink(Path("home/bin/norvan-old"), Group() + link, p, "Norvane", "", "") && made;
    if (!made) throw std::runtime_error("links not made");
}

bool InstalledTree::OtherAccountsSocket(const std::string& name) const {
    if (::geteuid() != 0) return false;
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const int s = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = Program() + name;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(s);
    // lchown acts on the entry itself, and -1 leaves its group alone. After a failed bind it is
    // not tried.
    return bound && ::lchown(path.c_str(), uid, -1) == 0;
}

// optionxform=str keeps the case of value names, interpolation=None takes a percent sign
// literally, and strict=False accepts repeated sections. A section A with values x and Y gives
// "A:x,Y"; a missing store gives an empty line, since read passes over it.
std::string InstalledTree::RegistrySections(const std::string& store) {
    return RunPython(
        "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1])\n"
        "print('|'.join(s+':'+','.join(c[s]) for s in c.sections()))\n",
        {store});
}

// Directory order is unspecified, so the entries go through a map and come out sorted by relative
// path. The mode is decimal and includes the file type: a regular file with 0444 shows 33060
// (32768 + 292). Folders and sockets add their mode only; owners and times are not recorded, so a
// change in those goes unseen.
std::string InstalledTree::Snapshot(const std::string& root) {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        struct stat st {};
        ::lstat(p.c_str(), &st);
        std::string e = std::to_string(st.st_mode) + " ";
        if (S_ISLNK(st.st_mode)) e += "-> " + fs::read_symlink(p).string();
        else if (S_ISREG(st.st_mode)) e += nv::ReadWholeFile(p.string());
        entries[fs::relative(p, root).string()] = e;
    }
    std::string out;
    for (const auto& [rel, e] : entries) out += rel + " " + e + "\n";
    return out;
}

// is-enabled ends with an error status for a disabled or absent unit; "; true" hides that, so the
// text alone counts. Its line end stays, so callers compare with "enabled\n".
std::string InstalledTree::UnitState(const std::string& service) const {
    return RunTool("systemctl --root='" + root_ + "' is-enabled " + service + ".service 2>&1; true");
}

}  // namespace nvtest
