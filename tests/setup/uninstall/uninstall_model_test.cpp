// The uninstaller's steps on an installed tree in a temporary root: services through a fake manager
// (systemd is not the manager here) and through systemctl on units under the root, the links, the
// registry stores read back by Python, and the program files with the folders they leave.
#include "setup/uninstall/uninstall_model.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>

#include "core/base/atomic_file.h"
#include "platform/fake_service_control.h"
#include "platform/registry.h"
#include "platform/service.h"
#include "platform/shell_folders.h"
#include "platform/unit_service_control.h"
#include "setup/uninstall/folder_tree_removal.h"
#include "setup/uninstall/installation_ownership.h"
#include "setup/uninstall/uninstall_file_table.h"
#include "tests/setup/uninstall/installed_tree.h"

namespace {

namespace fs = std::filesystem;
using nv::setup::TUninstallModel;

// Looks at the entry itself, since symlink_status does not follow a link: a link that leads
// nowhere still counts as existing. The tests depend on this, because a leftover dangling link
// would otherwise pass for a removed one. A path whose status cannot be read counts as absent.
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Builds the model over the tree's folder and uninstaller, with waiting turned into a no-op so
// that a stop that is waited for costs no time. A test that measures the wait sets Sleep again
// afterwards. Program() ends in '/', which is why the tests append file names to it directly.
std::unique_ptr<TUninstallModel> ModelOf(const nvtest::InstalledTree& tree) {
    auto model = std::make_unique<TUninstallModel>(tree.Program(), tree.Uninstaller());
    model->Sleep = [](int) {};
    return model;
}

// Returned by InReadOnlyFolder in place of fn's own text when the folder could not be closed.
// Callers compare with it and skip, so it must differ from every result that fn can give.
const char kNoReadOnlyFolder[] = "could not make the folder read-only";

// Runs fn in a child process in which folder cannot be written, even by root (a read-only bind mount in
// a mount namespace of its own); returns what fn returned.
std::string InReadOnlyFolder(const std::string& folder, const std::function<std::string()>& fn) {
    // The pipe carries fn's text from the child to the parent. Nothing else in memory comes back:
    // a model made inside fn is lost with the child, and an EXPECT that failed there would not
    // fail the test. Therefore fn returns what it saw as a string and the caller checks it.
    // Changes on disk do remain for the parent to look at.
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // File modes do not hold root back, so root needs a mount. The order matters: a private
        // mount namespace first, then "/" made private recursively so that no later mount spreads
        // to the system, then the folder bound onto itself, and last a remount with MS_RDONLY,
        // because the flag has no effect on the bind call itself. The && chain stops at the first
        // step that fails.
        bool readOnly = false;
        if (::geteuid() == 0) {
            readOnly = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                       ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                       ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        } else {
            // For an ordinary user it is enough to take the write bit from the folder: entries in
            // it can then be neither added nor deleted. Unlike the mount, this change is on the
            // disk itself, so the parent sees it too and has to undo it below.
            readOnly = ::chmod(folder.c_str(), 0555) == 0;
        }
        const std::string out = readOnly ? fn() : std::string(kNoReadOnlyFolder);
        // The child leaves by _exit so that it neither runs the parent's exit handlers nor flushes
        // output buffers copied by the fork, which would print test output twice.
        [[maybe_unused]] auto n = ::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    // The loop ends when read returns 0, which needs every write end closed: the parent's own was
    // closed just above and the child's goes when it exits. Reading comes before waitpid, since a
    // child with more text than the pipe holds would block in write while the parent waited for
    // it.
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Undoes the chmod once the child has ended, so that the checks after it and the clean-up of
    // the tree can write there again. Root has nothing to undo, as the read-only mount lived in
    // the child's namespace and went with it.
    if (::geteuid() != 0) ::chmod(folder.c_str(), 0755);
    return out;
}

// Hands the uninstaller a fake manager that the test keeps, to read its calls afterwards.
struct BorrowedFakeControl : nv::ServiceControl {
    // The model takes a unique_ptr and destroys what it is given, so it gets this thin wrapper
    // instead of the fake itself. The fake belongs to the test and must outlive the wrapper; its
    // list of calls can still be read after the model has dropped the wrapper.
    explicit BorrowedFakeControl(nv::FakeServiceControl& fake) : f(fake) {}
    void Start(const std::string& s) override { f.Start(s); }
    void Stop(const std::string& s) override { f.Stop(s); }
    nv::ServiceStatus Query(const std::string& s) override { return f.Query(s); }
    void Enable(const std::string& s) override { f.Enable(s); }
    void Disable(const std::string& s) override { f.Disable(s); }
    nv::FakeServiceControl& f;
};

// Runs the services step against a fake manager for services that stop in time, refuse the stop,
// do not stop or are not installed. A unit file may be deleted when its service is down, even if
// the stop request itself failed, but has to stay while the service is still running.
TEST(UninstallServices, EachOfTheFourIsStoppedAndItsUnitDeletedUnlessItWillNotStop) {
    struct Case {
        const char* what;
        bool installed;
        int state;
        // How many queries still find the service stopping after the stop request. 5 is used up
        // within the wait, so the unit goes; 1000 outlasts the wait, so the step reports an error
        // and keeps the unit.
        int pendingQueries;
        // Makes the fake refuse requests with "not running". Together with the stopped state this
        // shows that a failed stop of a service that is already down does not block the deletion.
        bool refuse;
        bool unitStays;
        std::string result;  // of the step in the window
    } cases[] = {
        {"running, stops after a while", true, nv::SERVICE_RUNNING, 5, false, false, "Ok"},
        {"not running: the refused stop goes on to the deletion", true, nv::SERVICE_STOPPED, 0, true, false, "Ok"},
        {"never stops", true, nv::SERVICE_RUNNING, 1000, false, true,
         "Error. Cannot remove service NorvanService, NVVelmora, NVWebService, OXAService"},
        {"not installed", false, nv::SERVICE_STOPPED, 0, false, false, "Skip (no service installed)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nvtest::InstalledTree tree;
        // LayOut is not called in this test, so the units folder is made by hand and holds nothing
        // but the units written below. In the last case it stays empty.
        fs::create_directories(tree.Units());
        auto model = ModelOf(tree);
        nv::FakeServiceControl fake;
        // Replaces the model's choice of a service manager. However often the factory is called,
        // each wrapper refers to the same fake, so states and recorded calls gather in one place
        // for the checks below.
        model->UnitsControl = [&fake]() -> std::unique_ptr<nv::ServiceControl> {
            return std::make_unique<BorrowedFakeControl>(fake);
        };
        // Adds up the waiting that is asked for instead of doing it. The case that does not stop
        // would otherwise hold up the test for well over a minute.
        int slept = 0;
        model->Sleep = [&slept](int ms) { slept += ms; };
        for (const std::string& name : TUninstallModel::ServiceNames()) {
            if (!c.installed) continue;
            // The command has to name a program in this tree's folder: a unit that starts
            // something elsewhere is taken for another installation's and left alone, and then no
            // case here would reach the stop at all.
            std::ofstream(tree.Units() + "/" + name + ".service")
                << "[Service]\nExecStart=\"" << tree.Program() << "norvan\" \"/service\"\n";
            // The fake knows its services by the full unit name with ".service", while
            // ServiceNames gives the bare names. The operator[] creates the entry, so a service
            // that is not installed has none.
            auto& s = fake.services[name + ".service"];
            s.state = c.state;
            s.enabled = true;
            s.stopPendingQueries = c.pendingQueries;
        }
        if (c.refuse) fake.refusal = "not running";
        // The window names the installed services before the step.
        EXPECT_EQ(model->InstalledServices(),
                  c.installed ? TUninstallModel::ServiceNames() : std::vector<std::string>{});
        std::string result;
        // A service that will not stop must come out as the text of the step and not as an
        // exception, since the steps after this one still have to run.
        EXPECT_NO_THROW(result = model->RemoveServices());
        EXPECT_EQ(result, c.result);
        for (const std::string& name : TUninstallModel::ServiceNames())
            EXPECT_EQ(Exists(tree.Units() + "/" + name + ".service"), c.unitStays && c.installed) << name;
        if (!c.installed) {
            // With no unit there is nothing to ask a manager about, so not even a query is made.
            // The call to front() in the message is evaluated only when the check fails, that is,
            // when the list has an element.
            EXPECT_TRUE(fake.calls.empty()) << fake.calls.front();
            continue;
        }
        // In the order of the table; one that will not stop is asked 21 times over about 21 seconds.
        std::vector<std::string> stops;
        // Keeps the unit names of the stop requests: "Stop " is 5 characters long, so "Stop
        // NorvanService.service" gives "NorvanService.service". Queries and other calls are passed
        // over.
        for (const auto& call : fake.calls)
            if (call.rfind("Stop ", 0) == 0) stops.push_back(call.substr(5));
        // Equality also means exactly one stop request per service, even in the case that does not
        // stop: the repeated asking there is done by querying the state, not by sending the stop
        // again. It shows too that a failure on the first service does not keep the other three
        // from being tried.
        EXPECT_EQ(stops, (std::vector<std::string>{"NorvanService.service", "NVVelmora.service", "NVWebService.service",
                                                   "OXAService.service"}));
        if (c.unitStays) {
            // The services are waited for one after another and not together: four waits of 21000
            // ms make 84000 ms. A change to the number of tries or to the pause between them shows
            // up here.
            EXPECT_EQ(slept, 4 * 21000);
        }
    }
}

// Takes the path without a fake: UnitsControl is left as the model sets it, so the units under the
// temporary root have to be disabled and deleted although no running manager looks after them.
TEST(UninstallServices, UnitsEnabledUnderTheRootAreDisabledAndGoWithoutAManager) {
    nvtest::InstalledTree tree;
    tree.LayOut();
    // Checked first, because a tree whose units were not enabled would pass the checks below
    // without showing anything. The state is compared with its line end, as UnitState returns it.
    for (const std::string& s : nvtest::InstalledTree::InstalledServices()) ASSERT_EQ(tree.UnitState(s), "enabled\n");
    auto model = std::make_unique<TUninstallModel>(tree.Program(), tree.Uninstaller());  // the real manager choice
    // Goes through the whole table, which has more names than the units laid out in the tree, so
    // RemoveService must also cope with a service that has no unit file.
    for (const std::string& name : TUninstallModel::ServiceNames()) model->RemoveService(name);
    for (const std::string& s : nvtest::InstalledTree::InstalledServices()) {
        EXPECT_FALSE(Exists(tree.Units() + "/" + s + ".service")) << s;
        // The link in multi-user.target.wants is what makes a unit enabled. Once the unit file is
        // deleted such a link would lead nowhere; Exists does not follow links, so a leftover one
        // is still noticed.
        EXPECT_FALSE(Exists(tree.Units() + "/multi-user.target.wants/" + s + ".service")) << s;
    }
}

// Covers what the group step and the icon step return when their entries are present, missing,
// closed or unreadable. The group step also removes the start-up link, and its result text speaks
// of the group alone as long as that removal succeeds.
TEST(UninstallLinks, GroupStartupAndDesktopResults) {
    struct Case {
        const char* what;
        // Changes the complete tree after LayOut and before the model is made, so a case spells
        // out only how it differs from a normal installation.
        std::function<void(nvtest::InstalledTree&)> arrange;
        std::string group, icon;
    } cases[] = {
        {"everything there", [](nvtest::InstalledTree&) {}, "Ok", "Ok"},
        {"no group, no icon",
         [](nvtest::InstalledTree& t) {
             fs::remove_all(t.Group());
             fs::remove(t.DesktopLink());
         },
         "Skip (group is absent)", "Skip (icon is absent)"},
        {"no group but a start-up link",
         [](nvtest::InstalledTree& t) { fs::remove_all(t.Group()); }, "Skip (group is absent)", "Ok"},
        {"a read-only group with a read-only folder inside",
         [](nvtest::InstalledTree& t) {
             // The file is written before the modes are taken away, since nothing could be added
             // afterwards. Deleting an entry needs write permission on its folder, so for an
             // ordinary user a plain delete would fail in both folders; the step has to open them
             // up first.
             fs::create_directories(t.Group() + "/Tools");
             std::ofstream(t.Group() + "/Tools/x.desktop") << "x";
             ::chmod((t.Group() + "/Tools/x.desktop").c_str(), 0444);
             ::chmod((t.Group() + "/Tools").c_str(), 0500);
             ::chmod(t.Group().c_str(), 0500);
         },
         "Ok", "Ok"},
        {"a folder in the icon's place cannot be read as a link",
         [](nvtest::InstalledTree& t) {
             // The folder is given something inside so that a simple delete of the path would fail
             // too. It is nothing the installer made, so it must be left whole and reported.
             fs::remove(t.DesktopLink());
             fs::create_directories(t.DesktopLink() + "/inside");
         },
         "Ok", "Skip (icon cannot be read)"},
        {"a link in the icon's place that leads nowhere",
         [](nvtest::InstalledTree& t) {
             // Here the icon file itself is a link to a missing file, so there is no text to read
             // and the result is "cannot be read". An icon that can be read but whose program sits
             // behind a broken link gives "leads nowhere" instead, as the ownership cases further
             // down show.
             fs::remove(t.DesktopLink());
             fs::create_symlink(t.Path("gone.desktop"), t.DesktopLink());
         },
         "Ok", "Skip (icon cannot be read)"},
        {"an icon that starts nothing it names",
         [](nvtest::InstalledTree& t) { std::ofstream(t.DesktopLink()) << "[Desktop Entry]\nType=Application\nExec=%f\n"; },
         "Ok", "Skip (icon cannot be read)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nvtest::InstalledTree tree;
        tree.LayOut();
        c.arrange(tree);
        auto model = ModelOf(tree);
        EXPECT_EQ(model->RemoveProgramGroup(), c.group);
        EXPECT_EQ(model->RemoveDesktopIcon(), c.icon);
        // Holds for the whole table: the group and the start-up link are gone even where the group
        // was missing beforehand, so an absent group must not end the step before it reaches the
        // start-up link.
        EXPECT_FALSE(Exists(tree.Group()));
        EXPECT_FALSE(Exists(tree.StartupLink()));
        // Works out from the expected text whether the icon is still there: "Ok" means it was
        // deleted and "absent" that there was none. With the other result of this table, "cannot
        // be read", it stays and must be listed among the kept links.
        const bool iconStays = c.icon != "Ok" && c.icon != "Skip (icon is absent)";
        EXPECT_EQ(Exists(tree.DesktopLink()), iconStays);
        // What stays for not being ours is named.
        EXPECT_EQ(model->KeptLinks(), iconStays ? std::vector<std::string>(1, tree.DesktopLink()) : std::vector<std::string>());
        // The links' targets are not touched.
        EXPECT_TRUE(Exists(tree.Program() + "norvan"));
    }
}

// A start-up link that cannot be deleted has to win over the group's own result, whether that
// would have been "Ok" or the skip for a missing group. Otherwise the window would report success
// while the link stays behind.
TEST(UninstallLinks, AStartupLinkInAReadOnlyFolderTurnsTheGroupResultIntoItsError) {
    for (const bool withGroup : {true, false}) {
        SCOPED_TRACE(withGroup ? "group removed" : "group absent");
        nvtest::InstalledTree tree;
        tree.LayOut();
        if (!withGroup) fs::remove_all(tree.Group());
        // Only the autostart folder is closed, so the group itself can still be deleted. The model
        // lives in the child; its returned text and the state of the disk are what the checks
        // below have to go by.
        const std::string result = InReadOnlyFolder(tree.Path("config/autostart"), [&tree] {
            return ModelOf(tree)->RemoveProgramGroup();
        });
        // GTEST_SKIP returns from the whole test and not just from this round of the loop. That
        // fits here, since a system that refuses the mount once will refuse it for the second
        // round as well.
        if (result == kNoReadOnlyFolder) GTEST_SKIP() << "no mount namespace for a read-only folder here";
        EXPECT_EQ(result, "Error: Cannot delete link from Startup menu");
        // The order of trouble does not matter to the group: it is gone although the step as a
        // whole reports an error.
        EXPECT_FALSE(Exists(tree.Group()));
        EXPECT_TRUE(Exists(tree.StartupLink()));
    }
}

TEST(UninstallLinks, ADesktopLinkOfOursInAReadOnlyFolderIsAnError) {
    nvtest::InstalledTree tree;
    tree.LayOut();
    // Deleting a file is a matter of its folder's permissions, so the folder that holds the link
    // is closed and not the link itself. The link is still readable and known as ours, which is
    // why the result must be an error and not a skip.
    const std::string result = InReadOnlyFolder(fs::path(tree.DesktopLink()).parent_path().string(),
                                                [&tree] { return ModelOf(tree)->RemoveDesktopIcon(); });
    if (result == kNoReadOnlyFolder) GTEST_SKIP() << "no mount namespace for a read-only folder here";
    EXPECT_EQ(result, "Error. Cannot delete icon");
    EXPECT_TRUE(Exists(tree.DesktopLink()));
}

TEST(UninstallLinks, TheGroupDeleteNeverFollowsALink) {
    nvtest::InstalledTree tree;
    tree.LayOut();
    // A folder outside the group, with a sub-folder closed to writing. The closed one matters: the
    // removal opens closed folders inside the group by changing their mode, and a version that
    // followed links would leave a trace here even if it deleted nothing.
    const std::string outside = tree.Path("outside");
    fs::create_directories(outside + "/sub");
    std::ofstream(outside + "/keep.txt") << "mine";
    std::ofstream(outside + "/sub/keep.txt") << "mine";
    ::chmod((outside + "/sub").c_str(), 0500);
    // One link to a folder and one to a file, because the two take different paths in a recursive
    // delete: the first tempts it to descend, the second to act on the target.
    fs::create_directory_symlink(outside, tree.Group() + "/to-folder");
    fs::create_symlink(outside + "/keep.txt", tree.Group() + "/to-file.desktop");
    EXPECT_EQ(ModelOf(tree)->RemoveProgramGroup(), "Ok");
    EXPECT_FALSE(Exists(tree.Group()));
    EXPECT_TRUE(Exists(outside + "/keep.txt"));
    EXPECT_TRUE(Exists(outside + "/sub/keep.txt"));
    // Not even the permissions of a folder behind a link change.
    struct stat st {};
    ::stat((outside + "/sub").c_str(), &st);
    // The mask drops the file type bits and leaves the permissions. 0500 is what was set above;
    // 0700 or the like would mean that the removal had reached through the link.
    EXPECT_EQ(st.st_mode & 0777, 0500u);

    // The group itself a link to another folder: the link goes, the folder stays whole.
    fs::create_directory_symlink(outside, tree.Group());
    // The first removal freed the group's name, so a link could be made there. A new model is
    // used, and the group path now has to be treated as a link before anything below it is looked
    // at.
    EXPECT_EQ(ModelOf(tree)->RemoveProgramGroup(), "Ok");
    EXPECT_FALSE(Exists(tree.Group()));
    EXPECT_TRUE(Exists(outside + "/sub/keep.txt"));
}

// Checks the recursive delete on its own, without the model. It returns true when nothing is left
// at the path, which includes a path that was missing from the start.
TEST(UninstallFolderTree, RemovesNestedAndClosedFoldersAndReportsWhatStays) {
    nvtest::InstalledTree tree;
    const std::string top = tree.Path("t");
    fs::create_directories(top + "/a/b/c");
    std::ofstream(top + "/a/b/c/f") << "x";
    ::chmod((top + "/a/b/c").c_str(), 0);  // no read, write or search for anyone
    ::chmod((top + "/a").c_str(), 0555);
    // For an ordinary user the removal has to open "c" before it can list it and "a" before it can
    // take "b" out of it, so changing modes on the way down is part of the job. The trailing '/'
    // shows that a path written as a folder is accepted.
    EXPECT_TRUE(nv::setup::RemoveFolderTree(top + "/"));
    EXPECT_FALSE(Exists(top));
    EXPECT_TRUE(nv::setup::RemoveFolderTree(tree.Path("missing")));  // nothing to remove is no failure
    std::ofstream(tree.Path("plain")) << "x";
    // A plain file is accepted as well as a folder, so a caller need not find out first what is at
    // the path.
    EXPECT_TRUE(nv::setup::RemoveFolderTree(tree.Path("plain")));
    EXPECT_FALSE(Exists(tree.Path("plain")));
}

// Follows the registry through both steps in the order the uninstaller uses them: the product keys
// first, the uninstall entry in a call of its own. Another program's key is in each store to show
// that neither step deletes more than it should.
TEST(UninstallRegistry, TheEntryTheMarkAndTheProductKeysGoOtherKeysAndValuesStay) {
    nvtest::InstalledTree tree;
    tree.LayOut();
    // RegistrySections gives a store as text, a key followed by ':' and the names of its values
    // separated by commas. The two assertions below make sure that what is to be deleted is really
    // there beforehand, or the checks afterwards would prove nothing.
    const std::string before = nvtest::InstalledTree::RegistrySections(tree.UserRegistry());
    ASSERT_NE(before.find("OptWizardVer"), std::string::npos);
    ASSERT_NE(before.find("Velmora\\Placement:Left,Top"), std::string::npos) << before;
    // An installation made by root has its uninstall entry in the system's store, one made by
    // another user in that user's own. The test has to look in the same place, so it can run
    // either way.
    const std::string entryStore = ::geteuid() == 0 ? tree.SystemRegistry() : tree.UserRegistry();
    EXPECT_TRUE(ModelOf(tree)->RemoveRegistryKeys());
    // The uninstall entry stays with the uninstaller until the files are gone.
    const std::string kept = nvtest::InstalledTree::RegistrySections(entryStore);
    EXPECT_NE(kept.find("Uninstall\\Norvane 4:DisplayName,UninstallString"), std::string::npos) << kept;
    EXPECT_TRUE(ModelOf(tree)->RemoveUninstallEntry());
    // Compared as a whole and not searched, so that a key left over by mistake, even an empty one
    // that the text shows, fails the test.
    EXPECT_EQ(nvtest::InstalledTree::RegistrySections(tree.SystemRegistry()), "Software\\Tarnwell\\Other:Kept");
    // The first-run mark, the path of the monitor that ran from this folder and the telnet service's
    // window placement go; another program's key stays.
    EXPECT_EQ(nvtest::InstalledTree::RegistrySections(tree.UserRegistry()), "Software\\Tarnwell\\Lintora:LastRunPath");
    // Nothing left to delete is success too.
    EXPECT_TRUE(ModelOf(tree)->RemoveRegistryKeys());
    // Both calls are repeated because an uninstall may be run again after it was stopped halfway;
    // keys that are already gone must not turn into an error.
    EXPECT_TRUE(ModelOf(tree)->RemoveUninstallEntry());
}

// LastRunPath may name the monitor of another installation that shares this key. It is deleted
// only if the program it names lies directly in this folder, however the path is spelled; a copy
// in a folder below does not count.
TEST(UninstallRegistry, LastRunPathGoesOnlyWhenItNamesThisProgramFolder) {
    struct Case {
        const char* what;
        std::string path;  // relative to the root
        bool stays;
    } cases[] = {
        {"this folder", "opt/norvane4/norvan", false},
        {"this folder by another spelling", "opt//norvane4/./norvan", false},
        {"this folder through a link to it", "linked/norvan", false},
        {"another installation", "srv/norvane4/norvan", true},
        {"a folder below this one", "opt/norvane4/Examples/norvan", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nvtest::InstalledTree tree;
        tree.LayOut();
        // A second way into the program folder. The path "linked/norvan" shares no beginning with
        // the program folder, so comparing text would take it for another installation; the
        // folders have to be resolved before they are compared.
        fs::create_directory_symlink(tree.Program(), tree.Path("linked"));
        {
            // The registry object is closed at the end of this block, after Commit has written the
            // value, so the model opens the store with the new path in it and not the one LayOut
            // wrote.
            nv::TRegistry reg(nv::TRegistryScope::User);
            ASSERT_TRUE(reg.OpenKey("Software\\Tarnwell\\Norvane 4", false));
            reg.WriteString("LastRunPath", tree.Path(c.path));
            ASSERT_TRUE(reg.Commit());
        }
        EXPECT_TRUE(ModelOf(tree)->RemoveRegistryKeys());
        nv::TRegistry reg(nv::TRegistryScope::User);
        // If the whole key is gone OpenKey fails and the value counts as not kept, so the same
        // expression serves for a deleted value and a deleted key.
        const bool kept = reg.OpenKey("Software\\Tarnwell\\Norvane 4", false) && reg.ValueExists("LastRunPath");
        EXPECT_EQ(kept, c.stays);
        // The key stays with the other installation's path only, never with the first-run mark.
        const std::string sections = nvtest::InstalledTree::RegistrySections(tree.UserRegistry());
        // The first-run mark belongs to this installation whatever LastRunPath says, so it goes in
        // every case, also where the key survives for the sake of the other path.
        EXPECT_EQ(sections.find("OptWizardVer"), std::string::npos) << sections;
        EXPECT_EQ(sections.find("Norvane 4:") != std::string::npos, c.stays) << sections;
    }
}

// The two calls treat failure differently. The uninstall entry must be reported when it stays, as
// the system would go on listing the program; product keys in a system store that cannot be
// written do not count as a failure.
TEST(UninstallRegistry, AnEntryThatCannotBeDeletedIsAFailureButTheProductKeysAreNot) {
    nvtest::InstalledTree tree;
    tree.LayOut();
    // The entry's store is read-only (a bind mount, for root too): deleting from it fails.
    const std::string entryStore = ::geteuid() == 0 ? tree.SystemRegistry() : tree.UserRegistry();
    const std::string folder = fs::path(entryStore).parent_path().string();
    // Two answers are packed into one text because a string is all that comes back from the child.
    // Both calls are always made, so a failure of one does not hide the result of the other.
    const std::string result = InReadOnlyFolder(folder, [&tree] {
        auto model = ModelOf(tree);
        return std::string("keys ") + (model->RemoveRegistryKeys() ? "true" : "false") + ", entry " +
               (model->RemoveUninstallEntry() ? "true" : "false");
    });
    if (result == kNoReadOnlyFolder) GTEST_SKIP() << "no mount namespace for a read-only folder here";
    // As root the entry is in the system's store and the first-run mark in the user's could still go.
    const bool markGone = ::geteuid() == 0;
    // As root the user's store lies in another folder and can still be written, so the first call
    // succeeds and takes the mark. For an ordinary user the entry and the mark are in the same
    // closed store, and both calls fail.
    EXPECT_EQ(result, markGone ? "keys true, entry false" : "keys false, entry false");
    EXPECT_EQ(nvtest::InstalledTree::RegistrySections(tree.UserRegistry()).find("OptWizardVer") == std::string::npos,
              markGone);
    EXPECT_NE(nvtest::InstalledTree::RegistrySections(entryStore).find("Uninstall\\Norvane 4"), std::string::npos);
}

// Covers a mixed case: root's installation is entered in the system's store while another user has
// an entry of his own. Run by that user, the removal has to clean his store, leave the system's as
// it is, and still report success.
TEST(UninstallRegistry, AnotherUserRemovesTheEntryOfHisOwnStoreAndLeavesTheSystemsAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root (as a user the tests above are that case)";
    nvtest::InstalledTree tree;
    tree.LayOut();  // as root: the entry in the system's store
    {
        // LayOut ran as root and put the entry into the system's store, so the user's store gets
        // one here. Without it the removal in the child would succeed simply because there was
        // nothing to delete.
        nv::TRegistry reg(nv::TRegistryScope::User);
        ASSERT_TRUE(reg.OpenKey(nv::setup::uninst::kUninstallRegistryKey, true));
        reg.WriteString("UninstallString", tree.Uninstaller());
        ASSERT_TRUE(reg.Commit());
    }
    const uid_t nobody = 65534;
    ::chmod(tree.Root().c_str(), 0755);
    // Gives the user's store and everything else under config to the account the child will switch
    // to. lchown changes a link itself and not what it leads to. The iterator does not return its
    // starting folder, so that one is handed over separately below; without it the user could not
    // replace files in it.
    for (const auto& e : fs::recursive_directory_iterator(tree.Path("config")))
        ASSERT_EQ(::lchown(e.path().c_str(), nobody, nobody), 0) << e.path();
    ASSERT_EQ(::chown(tree.Path("config").c_str(), nobody, nobody), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The order is fixed: the extra groups and the group id have to be given up while the
        // process is still root, because after setuid it no longer may change them.
        const bool switched = ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
        // Made after the switch, so whatever the model decides from the user id, such as which
        // store holds the entry, it decides as that user.
        auto model = ModelOf(tree);
        // Three different answers, so that a failed switch is not mistaken for a failed removal.
        // The second removal is not tried if the first one fails.
        const char* out = !switched                                                       ? "no switch"
                          : model->RemoveRegistryKeys() && model->RemoveUninstallEntry() ? "true"
                                                                                          : "false";
        [[maybe_unused]] auto n = ::write(fds[1], out, std::strlen(out));
        ::_exit(0);
    }
    ::close(fds[1]);
    // Filled with zeros and read one byte short of its size, so the text is terminated whatever
    // arrives. An empty string here means that the child ended without an answer.
    char buf[32] = {};
    [[maybe_unused]] auto n = ::read(fds[0], buf, sizeof buf - 1);
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    EXPECT_STREQ(buf, "true");
    EXPECT_EQ(nvtest::InstalledTree::RegistrySections(tree.UserRegistry()), "Software\\Tarnwell\\Lintora:LastRunPath");
    // The system's store is not the user's to change: root's entry and the product keys stay.
    const std::string system = nvtest::InstalledTree::RegistrySections(tree.SystemRegistry());
    // The product key in the system's store could not be deleted either, and yet the child
    // answered "true": what a user has no right to change is not counted against him.
    EXPECT_NE(system.find("Uninstall\\Norvane 4:DisplayName,UninstallString"), std::string::npos) << system;
    EXPECT_NE(system.find("Software\\Tarnwell\\Norvane:InitData1"), std::string::npos) << system;
}

// A unit, group or link that another folder's installation made: the table says which one points
// elsewhere; that one stays with its step saying why, and everything of this installation goes.
TEST(UninstallOwnership, WhatStartsAnotherFoldersProgramsStays) {
    struct Case {
        const char* what;
        // Each flag points one entry at the other folder and leaves the rest as installed. This
        // shows that ownership is decided entry by entry: a single foreign link does not save the
        // others, and one of ours does not drag a foreign one along.
        bool unit, group, startup, icon;  // which of them start the other folder's programs
        const char* groupResult;
        const char* iconResult;
        const char* servicesResult;
    } cases[] = {
        {"nothing elsewhere", false, false, false, false, "Ok", "Ok", "Ok"},
        {"the monitor's unit", true, false, false, false, "Ok", "Ok", "Ok"},
        {"the group", false, true, false, false, "Skip (group of another folder)", "Ok", "Ok"},
        {"the start-up link", false, false, true, false, "Ok", "Ok", "Ok"},
        {"the desktop link", false, false, false, true, "Ok", "Skip (icon of another folder)", "Ok"},
        {"all of them", true, true, true, true, "Skip (group of another folder)", "Skip (icon of another folder)",
         "Ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nvtest::InstalledTree tree;
        tree.LayOut();
        // The space in the folder's name makes the writers of units and links quote the path, so
        // the ownership check has to undo the quoting to find out where the program is.
        const std::string other = tree.Path("srv/other norvane/");
        fs::create_directories(other);
        if (c.unit) {
            // The unit rewritten in place: it stays enabled, now starting the other folder's monitor.
            nv::WriteFileAtomic(tree.Units() + "/NorvanService.service",
                                nv::UnitFileText({"NorvanService", "Advanced NorvanService", other + "norvan", {"/service"}}),
                                0644, true);
        }
        // Rewrites a link by the same function the program uses for its shell links, so the text
        // is in the real format and differs from ours only in the folder.
        const auto relink = [&](const std::string& file, const std::string& program) {
            ASSERT_TRUE(nv::CreateShellLink(other + program, file, other, "Norvane", "", ""));
        };
        // Both entries of the group are redirected, so nothing in it starts a program of this
        // folder and it is kept as a whole under one reason.
        if (c.group) {
            relink(tree.Group() + "/Norvane.desktop", "norvan");
            relink(tree.Group() + "/UnInstall.desktop", "UnInstal");
        }
        if (c.startup) relink(tree.StartupLink(), "norvan");
        if (c.icon) relink(tree.DesktopLink(), "norvan");
        const std::string before = nvtest::InstalledTree::Snapshot(tree.Root());

        auto model = ModelOf(tree);
        // Links and units that point elsewhere do not change the answer: whether this is an
        // installation depends on the uninstall entry, which is untouched here.
        EXPECT_TRUE(model->IsInstallation());
        // The list shown before the step must already leave out the foreign unit; otherwise the
        // window would promise to remove a service that then stays.
        EXPECT_EQ(model->InstalledServices(),
                  c.unit ? std::vector<std::string>{"NVVelmora"} : nvtest::InstalledTree::InstalledServices());
        EXPECT_EQ(model->RemoveServices(), c.servicesResult);
        // In the case of the foreign start-up link the group's result is still "Ok". A link left
        // on purpose does not alter the text, unlike one of ours that could not be deleted.
        EXPECT_EQ(model->RemoveProgramGroup(), c.groupResult);
        EXPECT_EQ(model->RemoveDesktopIcon(), c.iconResult);
        EXPECT_EQ(Exists(tree.Units() + "/NorvanService.service"), c.unit);
        // A kept unit must also stay enabled. Disabling it before looking at whose it is would
        // leave the file in place but keep the other installation's service from starting with the
        // system.
        EXPECT_EQ(tree.UnitState("NorvanService") == "enabled\n", c.unit);
        EXPECT_FALSE(Exists(tree.Units() + "/NVVelmora.service"));
        EXPECT_EQ(Exists(tree.Group()), c.group);
        EXPECT_EQ(Exists(tree.StartupLink()), c.startup);
        EXPECT_EQ(Exists(tree.DesktopLink()), c.icon);
        // What stays, stays as it was.
        for (const auto& [kept, path] : {std::pair{c.group, tree.Group() + "/UnInstall.desktop"},
                                         std::pair{c.startup, tree.StartupLink()}, std::pair{c.icon, tree.DesktopLink()}})
            if (kept) {
                // The kept file's present text is searched for in the snapshot taken before the
                // steps, so a file that was rewritten or cut is noticed. That the file is there at
                // all was checked above.
                EXPECT_NE(before.find(nv::ReadWholeFile(path)), std::string::npos) << path;
            }
    }
}

TEST(UninstallOwnership, TheProgramOfAUnitAndThePlaceOfALinkReadBackAsTheirWritersWroteThem) {
    // The last folder collects characters that have a meaning in unit files or desktop entries: a
    // percent sign, both kinds of quotes, a backslash, a dollar sign and spaces. If writer and
    // reader disagreed about escaping one of them, an uninstaller in such a folder would not
    // recognise its own entries.
    for (const std::string folder : {"/opt/norvane4/", "/home/u/my norvane/", "/srv/100% \"odd\" \\ $HOME 'x'/"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(nv::setup::UnitTextPrograms({nv::UnitFileText({"NorvanService", "d", folder + "norvan", {"/service"}})}),
                  std::vector<std::string>{folder + "norvan"});
        EXPECT_EQ(nv::setup::DesktopEntryTextProgram(
                      nv::ShellLinkText(folder + "UnInstal", "/x/UnInstall.desktop", folder, "UnInstaller", "", "")),
                  folder + "UnInstal");
        // This link carries an argument and has no working folder. The reader must return the
        // program alone, without "/NVLManager", and must not need the Path line.
        EXPECT_EQ(nv::setup::DesktopEntryTextProgram(
                      nv::ShellLinkText(folder + "norvan", "/x/Norvane.desktop", "", "Norvane", "/NVLManager", "")),
                  folder + "norvan");
        EXPECT_TRUE(nv::setup::PathInsideFolder(folder + "norvan", folder));
        // ".." is worked out before the comparison: "sub/../norvan" ends up in the folder again,
        // while "../norvan" on the next line leaves it although its text begins with the folder's
        // name.
        EXPECT_TRUE(nv::setup::PathInsideFolder(folder + "sub/../norvan", folder));
        EXPECT_FALSE(nv::setup::PathInsideFolder(folder + "../norvan", folder));
        // The case where a comparison of beginnings goes wrong. Without its last '/' the folder
        // "/opt/norvane4/" becomes "/opt/norvane4-other/norvan", which starts with the same
        // letters but is a neighbour and not inside.
        EXPECT_FALSE(nv::setup::PathInsideFolder(folder.substr(0, folder.size() - 1) + "-other/norvan", folder));
    }
}

// Units and desktop entries crafted as other installations, the operator or an override leave them,
// read as systemd and the desktop read them: only what is known to start this folder's programs goes.
TEST(UninstallOwnership, CraftedUnitsAndEntriesGoOnlyWhenTheyStartThisFoldersPrograms) {
    // The verdict is about the commands that remain in force: an empty ExecStart= clears the ones
    // before it, and a drop-in is read after the unit itself. If one of several commands is
    // elsewhere, or a command cannot be worked out, the unit counts as not ours and stays.
    struct UnitCase {
        const char* what;
        std::string text;    // of NorvanService.service; "@O" the program folder, "@X" another
        std::string dropIn;  // of NorvanService.service.d/override.conf, when not empty
        bool ours;
        // Symbolic links laid out before, by the marks of the texts ("@R" the root with a '/').
        std::vector<std::pair<std::string, std::string>> links = {};  // link, target
    } units[] = {
        {"as the installer writes it", "[Service]\nExecStart=\"@Onorvan\" \"/service\"\n", "", true},
        {"a reset first, then another folder's program", "[Service]\nExecStart=\nExecStart=@Xnorvan /service\n", "",
         false},
        {"ours reset and replaced by another's", "[Service]\nExecStart=@Onorvan\nExecStart=\nExecStart=@Xnorvan\n", "",
         false},
        {"another's reset and replaced by ours", "[Service]\nExecStart=@Xnorvan\nExecStart=\nExecStart=@Onorvan\n", "",
         true},
        {"an override replaces ours", "[Service]\nExecStart=@Onorvan\n", "[Service]\nExecStart=\nExecStart=@Xnorvan\n",
         false},
        {"an override adds nothing to the command", "[Service]\nExecStart=@Onorvan\n", "[Service]\nNice=5\n", true},
        {"two commands, one elsewhere", "[Service]\nType=oneshot\nExecStart=@Onorvan\nExecStart=@Xnorvan\n", "", false},
        {"prefixes and single quotes", "[Service]\nExecStart=-@'@Onorvan' norvan /service\n", "", true},
        {"C escapes", "[Service]\nExecStart=\"@O\\x6eorvan\"\n", "", true},
        {"ExecStart in another section only", "[Unit]\nExecStart=@Onorvan\n[Service]\nType=simple\n", "", false},
        {"ours commented out", "[Service]\n#ExecStart=@Onorvan\nExecStart=@Xnorvan\n", "", false},
        {"a command continued on the next line", "[Service]\nExecStart=\\\n  @Xnorvan /service\n", "", false},
        {"no command at all", "[Service]\nType=simple\n", "", false},
        {"a specifier systemd fills in", "[Service]\nExecStart=%h/norvan\n", "", false},
        {"an open quote", "[Service]\nExecStart=\"@Onorvan\n", "", false},
        {"a program by its bare name", "[Service]\nExecStart=norvan\n", "", false},
        {"a link in our folder to another folder's program", "[Service]\nExecStart=@Onorvan-beta /service\n", "", false,
         {{"@Onorvan-beta", "@Xnorvan"}}},
        {"a chain of links from elsewhere into our folder", "[Service]\nExecStart=@Rbin/norvan /service\n", "", true,
         {{"@Rbin/norvan", "@Rbin/nv"}, {"@Rbin/nv", "@Onorvan"}}},
        {"a link on the way that leads nowhere", "[Service]\nExecStart=@Onorvan-old\n", "", false,
         {{"@Onorvan-old", "@Onorvan.gone"}}},
    };
    // Only the program an entry starts says whose it is: its working folder (Path) says nothing.
    using nv::setup::TEntryOwner;
    // The same idea for desktop entries, but with finer answers than yes or no, because the reason
    // for keeping a link is shown to the operator. An entry that cannot be judged has an answer of
    // its own and is kept like a foreign one.
    struct EntryCase {
        const char* what;
        std::string text;  // of the desktop, start-up and group links
        TEntryOwner owner;
        std::vector<std::pair<std::string, std::string>> links = {};  // symbolic links laid out before
    } entries[] = {
        {"no Path, another folder's program", "[Desktop Entry]\nType=Application\nExec=@Xnorvan\n", TEntryOwner::Elsewhere},
        {"no Path, ours quoted", "[Desktop Entry]\nType=Application\nExec=\"@Onorvan\" /NVLManager\n", TEntryOwner::Ours},
        {"Path ours, another folder's program", "[Desktop Entry]\nType=Application\nExec=\"@Xnorvan\"\nPath=@O\n",
         TEntryOwner::Elsewhere},
        {"Path ours, a program on the search path", "[Desktop Entry]\nType=Application\nExec=xdg-open x\nPath=@O\n",
         TEntryOwner::Elsewhere},
        {"Path elsewhere, our program", "[Desktop Entry]\nType=Application\nExec=@Onorvan\nPath=@X\n", TEntryOwner::Ours},
        {"an empty Path, another folder's program", "[Desktop Entry]\nType=Application\nExec=@Xnorvan\nPath=\n",
         TEntryOwner::Elsewhere},
        {"ours only in another group", "[Desktop Entry]\nExec=@Xnorvan\n[Desktop Action a]\nExec=@Onorvan\nPath=@O\n",
         TEntryOwner::Elsewhere},
        {"a program by its bare name", "[Desktop Entry]\nType=Application\nExec=norvan\n", TEntryOwner::Elsewhere},
        {"a field code for the program", "[Desktop Entry]\nType=Application\nExec=%f\nPath=@O\n", TEntryOwner::Unknown},
        {"no Exec, Path ours", "[Desktop Entry]\nType=Link\nURL=file://@O\nPath=@O\n", TEntryOwner::Unknown},
        {"an escape the format lacks", "[Desktop Entry]\nType=Application\nExec=@Onorvan\\q\nPath=@O\n",
         TEntryOwner::Unknown},
        // The program is judged where it really is, every link on the way to it resolved.
        {"a link in our folder to another folder's monitor", "[Desktop Entry]\nType=Application\nExec=@Onorvan-beta\n",
         TEntryOwner::Elsewhere, {{"@Onorvan-beta", "@Xnorvan"}}},
        {"a relative link in our folder to our monitor", "[Desktop Entry]\nType=Application\nExec=@Onorvan-current\n",
         TEntryOwner::Ours, {{"@Onorvan-current", "norvan"}}},
        {"a chain of links from elsewhere into our folder", "[Desktop Entry]\nType=Application\nExec=@Rbin/norvan\n",
         TEntryOwner::Ours, {{"@Rbin/norvan", "@Rbin/nv"}, {"@Rbin/nv", "@Onorvan"}}},
        {"a chain from our folder out to another folder", "[Desktop Entry]\nType=Application\nExec=@Onorvan-beta\n",
         TEntryOwner::Elsewhere, {{"@Onorvan-beta", "@Rbin/nv"}, {"@Rbin/nv", "@Xnorvan"}}},
        {"a sub-folder of ours that is a link elsewhere", "[Desktop Entry]\nType=Application\nExec=@Obin/norvan\n",
         TEntryOwner::Elsewhere, {{"@Obin", "@X"}}},
        {"\"..\" after a link climbs from where it leads", "[Desktop Entry]\nType=Application\nExec=@Obin/../norvan\n",
         TEntryOwner::Elsewhere, {{"@Obin", "@Xsub"}}},
        {"our folder reached through a link", "[Desktop Entry]\nType=Application\nExec=@Rlinked/norvan\n",
         TEntryOwner::Ours, {{"@Rlinked", "@O"}}},
        {"a chain with a link that leads nowhere", "[Desktop Entry]\nType=Application\nExec=@Rbin/norvan\n",
         TEntryOwner::Dangling, {{"@Rbin/norvan", "@Rbin/nv"}, {"@Rbin/nv", "@Rbin/gone"}}},
        {"a link that leads nowhere in our folder", "[Desktop Entry]\nType=Application\nExec=@Onorvan-old\n",
         TEntryOwner::Dangling, {{"@Onorvan-old", "@Onorvan.gone"}}},
        {"a link to a missing name below a folder that is there", "[Desktop Entry]\nType=Application\nExec=@Onorvan-old\n",
         TEntryOwner::Dangling, {{"@Onorvan-old", "@Osub/gone"}, {"@Osub/x", "@Onorvan"}}},
        {"links in a circle", "[Desktop Entry]\nType=Application\nExec=@Rbin/a\n", TEntryOwner::Dangling,
         {{"@Rbin/a", "@Rbin/b"}, {"@Rbin/b", "@Rbin/a"}}},
        // Through the starting process's own names the program is whatever that process has there: the
        // uninstaller would find its own file or folder (its exe is in our folder), not the program's.
        {"the starting process's own program", "[Desktop Entry]\nType=Application\nExec=/proc/self/exe\nPath=@O\n",
         TEntryOwner::ProcessBound},
        {"the starting process's working folder, Path another folder",
         "[Desktop Entry]\nType=Application\nExec=/proc/self/cwd/norvan\nPath=@X\n", TEntryOwner::ProcessBound},
        {"its thread's working folder", "[Desktop Entry]\nType=Application\nExec=/proc/thread-self/cwd/norvan\n",
         TEntryOwner::ProcessBound},
        {"a process by its number", "[Desktop Entry]\nType=Application\nExec=/proc/1/cwd/norvan\n",
         TEntryOwner::ProcessBound},
        {"a descriptor of the starting process", "[Desktop Entry]\nType=Application\nExec=/dev/fd/3\n",
         TEntryOwner::ProcessBound},
        {"the system's link to a descriptor", "[Desktop Entry]\nType=Application\nExec=/dev/stdin\n",
         TEntryOwner::ProcessBound},
        {"a link in our folder to the starting process's program", "[Desktop Entry]\nType=Application\nExec=@Onorvan-self\n",
         TEntryOwner::ProcessBound, {{"@Onorvan-self", "/proc/self/exe"}}},
        {"a link elsewhere to the starting process, then a name below it",
         "[Desktop Entry]\nType=Application\nExec=@Rbin/me/cwd/norvan\n", TEntryOwner::ProcessBound,
         {{"@Rbin/me", "/proc/self"}}},
        {"a relative link that climbs into /proc", "[Desktop Entry]\nType=Application\nExec=@Rbin/p/exe\n",
         TEntryOwner::ProcessBound, {{"@Rbin/p", "../../../../../../../../../../../../../../../../proc/self"}}},
        {"spelled into /proc/self after a missing name",
         "[Desktop Entry]\nType=Application\nExec=@Onorvan-6/../../../../../../../../../../../../../../../../proc/self/exe\n",
         TEntryOwner::ProcessBound},
        {"a file of /proc that is no process's", "[Desktop Entry]\nType=Application\nExec=/proc/version\n",
         TEntryOwner::Elsewhere},
        {"a missing program in our folder, no link on the way", "[Desktop Entry]\nType=Application\nExec=@Onorvan-6\n",
         TEntryOwner::Ours},
    };
    // Puts real folders in place of the marks. The folders end in '/', so "@Onorvan" becomes the
    // program folder followed by "norvan". The search starts over after each replacement until the
    // mark is gone, so a folder's own path must not contain a mark or the loop would not end.
    const auto fill = [](std::string text, const std::string& ours, const std::string& other, const std::string& root) {
        for (const auto& [mark, folder] : {std::pair{std::string("@O"), ours}, std::pair{std::string("@X"), other},
                                           std::pair{std::string("@R"), root}})
            for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 2, folder);
        return text;
    };
    // The other folder's monitor, and the links of a case.
    const auto layOut = [&fill](nvtest::InstalledTree& tree, const std::string& other,
                                const std::vector<std::pair<std::string, std::string>>& links) {
        // The sub-folder serves the ".." case: "bin" in our folder links to "sub" in the other
        // one, so "bin/../norvan" really is the other folder's monitor. Shortening the text
        // without following the link would give our own "norvan" and the wrong owner.
        fs::create_directories(other + "sub");
        // The file has to exist so that a link to it counts as leading elsewhere and not as
        // leading nowhere.
        std::ofstream(other + "norvan") << "another folder's monitor\n";
        for (const auto& [link, target] : links) {
            const std::string at = fill(link, tree.Program(), other, tree.Root() + "/");
            // Parents are made as needed, since links sit in folders the tree does not have. One
            // case uses this on purpose: its link "sub/x" is there just to bring the folder "sub"
            // into being. The targets are not checked, so broken and circular links can be laid
            // out, and a target without a mark stays relative.
            fs::create_directories(fs::path(at).parent_path());
            fs::create_symlink(fill(target, tree.Program(), other, tree.Root() + "/"), at);
        }
    };
    for (const UnitCase& c : units) {
        SCOPED_TRACE(c.what);
        nvtest::InstalledTree tree;
        tree.LayOut();
        const std::string other = tree.Path("srv/other norvane/");
        const std::string unit = tree.Units() + "/NorvanService.service";
        layOut(tree, other, c.links);
        nv::WriteFileAtomic(unit, fill(c.text, tree.Program(), other, tree.Root() + "/"), 0644, true);
        if (!c.dropIn.empty()) {
            // systemd reads changes to a unit from a folder named after the whole unit file with
            // ".d" added, here "NorvanService.service.d". The main file keeps its text, so the
            // verdict can only change if the drop-in is read as well.
            fs::create_directories(unit + ".d");
            nv::WriteFileAtomic(unit + ".d/override.conf", fill(c.dropIn, tree.Program(), other, tree.Root() + "/"), 0644,
                                true);
        }
        // Taken before the model runs and compared after it, so that a unit that stays is shown to
        // be unchanged and not merely present.
        const std::string text = nv::ReadWholeFile(unit);
        auto model = ModelOf(tree);
        const auto installed = model->InstalledServices();
        EXPECT_EQ(std::find(installed.begin(), installed.end(), "NorvanService") != installed.end(), c.ours);
        // A unit of someone else does not make the step fail: the other unit of this installation
        // is still removed, so the result is "Ok" for the whole table.
        EXPECT_EQ(model->RemoveServices(), "Ok");
        EXPECT_EQ(Exists(unit), !c.ours);
        if (!c.ours) {
            EXPECT_EQ(nv::ReadWholeFile(unit), text);
        }
        EXPECT_FALSE(Exists(tree.Units() + "/NVVelmora.service"));  // this installation's other unit goes
    }
    for (const EntryCase& c : entries) {
        SCOPED_TRACE(c.what);
        nvtest::InstalledTree tree;
        tree.LayOut();
        const std::string other = tree.Path("srv/other norvane/");
        layOut(tree, other, c.links);
        const std::string text = fill(c.text, tree.Program(), other, tree.Root() + "/");
        // The same text goes into the desktop link, the start-up link and both entries of the
        // group, so one case checks the three places with one expected owner, and the group has no
        // entry of ours that could decide differently.
        for (const std::string& link :
             {tree.DesktopLink(), tree.StartupLink(), tree.Group() + "/Norvane.desktop", tree.Group() + "/UnInstall.desktop"})
            nv::WriteFileAtomic(link, text, 0755, true);
        auto model = ModelOf(tree);
        const bool ours = c.owner == TEntryOwner::Ours;
        // Why a link stays, as the group's and the icon's steps and the kept list give it.
        const std::map<TEntryOwner, std::string> why = {{TEntryOwner::Elsewhere, "of another folder"},
                                                        {TEntryOwner::Unknown, "cannot be read"},
                                                        {TEntryOwner::Dangling, "leads nowhere"},
                                                        {TEntryOwner::ProcessBound, "names its program through /proc or /dev/fd"}};
        // Asked directly before the steps run, because they delete the link when it is ours and
        // there would be nothing left to judge.
        EXPECT_EQ(nv::setup::DesktopEntryOwner(tree.DesktopLink(), tree.Program()), c.owner);
        // The map has no reason for an entry of ours, and at() would throw for it; the conditional
        // looks the reason up only when the link stays.
        EXPECT_EQ(model->RemoveProgramGroup(), ours ? "Ok" : "Skip (group " + why.at(c.owner) + ")");
        EXPECT_EQ(model->RemoveDesktopIcon(), ours ? "Ok" : "Skip (icon " + why.at(c.owner) + ")");
        for (const std::string& link : {tree.DesktopLink(), tree.StartupLink(), tree.Group() + "/Norvane.desktop"}) {
            EXPECT_EQ(Exists(link), !ours) << link;
            if (!ours) {
                EXPECT_EQ(nv::ReadWholeFile(link), text) << link;
            }
        }
        // What stays is named: the group, the start-up link and the desktop link.
        const std::vector<std::string> kept = {tree.Group() + "/", tree.StartupLink(), tree.DesktopLink()};
        // The order is that of the steps: the group, then the start-up link, then the desktop
        // link. The group is given with a '/' at the end, which marks it as a folder.
        EXPECT_EQ(model->KeptLinks(), ours ? std::vector<std::string>() : kept);
        if (!ours) {
            const std::string reason = " (" + why.at(c.owner) + ")";
            // The lines shown to the operator split a path into its folder and its name and add
            // the reason, for example "Kept in", the desktop folder, then "Norvane.desktop (leads
            // nowhere)". The group appears as "Norvane/" in the applications folder.
            EXPECT_EQ(model->KeptLines(),
                      (std::vector<std::string>{"Kept in " + tree.Path("data/applications/") + ": Norvane/" + reason,
                                                "Kept in " + tree.Path("config/autostart/") + ": Norvane.desktop" + reason,
                                                "Kept in " + tree.Path("home/Desk top/") + ": Norvane.desktop" + reason}));
        }
    }
}

TEST(UninstallOwnership, OnlyTheUninstallerTheEntryNamesIsAnInstallation) {
    struct Case {
        const char* what;
        // Prepares what the case needs in the tree and returns the text to put into the entry. An
        // empty text stands for no entry at all, not for an entry with an empty value.
        std::function<std::string(nvtest::InstalledTree&)> entry;  // the entry's UninstallString; empty: none
        bool installation;
    } cases[] = {
        {"the entry names this uninstaller", [](nvtest::InstalledTree& t) { return t.Uninstaller(); }, true},
        {"by another spelling of its folder",
         [](nvtest::InstalledTree& t) {
             // The path goes through a link and has a doubled '/', so it differs from the
             // uninstaller's own path in its text but leads to the same file. The answer must
             // depend on the file and not on the spelling.
             fs::create_directory_symlink(t.Program(), t.Path("linked"));
             return t.Path("linked//UnInstal");
         },
         true},
        {"the entry names another installation's",
         [](nvtest::InstalledTree& t) {
             // The other uninstaller is really created, so the case fails for being a different
             // file. The missing file is a case of its own below.
             fs::create_directories(t.Path("srv/norvane4"));
             std::ofstream(t.Path("srv/norvane4/UnInstal")) << "another";
             return t.Path("srv/norvane4/UnInstal");
         },
         false},
        {"the entry names a file that is gone", [](nvtest::InstalledTree& t) { return t.Path("gone/UnInstal"); },
         false},
        {"no entry", [](nvtest::InstalledTree&) { return std::string(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nvtest::InstalledTree tree;
        tree.LayOut();
        const std::string named = c.entry(tree);
        // The scope comes from the product code and not from a check of the user id here, so the
        // test changes the entry in the store that the model will look in.
        nv::TRegistry reg(nv::setup::UninstallEntryScope());
        if (named.empty()) {
            // LayOut has already made an entry, so the case without one has to delete it first.
            ASSERT_TRUE(reg.DeleteKey(nv::setup::uninst::kUninstallRegistryKey));
        } else {
            ASSERT_TRUE(reg.OpenKey(nv::setup::uninst::kUninstallRegistryKey, false));
            reg.WriteString("UninstallString", named);
            ASSERT_TRUE(reg.Commit());
        }
        EXPECT_EQ(ModelOf(tree)->IsInstallation(), c.installation);
    }
}

// Shows the two stages of the end: RemoveProgramFiles clears the folder down to the running
// uninstaller, and Finish then removes that and the folder. Finish must come last, after the
// results have been looked at.
TEST(UninstallFiles, ACompleteRemovalLeavesNothingAndTheUninstallerThenGoesWithTheFolder) {
    nvtest::InstalledTree tree;
    tree.LayOut();
    auto model = ModelOf(tree);
    EXPECT_EQ(model->RemoveProgramFiles(), "Ok");
    EXPECT_TRUE(model->Complete());
    EXPECT_TRUE(model->Kept().empty());
    std::vector<std::string> left;
    // The walk is recursive and lists folders too, so the single name expected below also proves
    // that no empty sub-folder was left.
    for (const auto& e : fs::recursive_directory_iterator(tree.Program())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"UnInstal"});
    model->Finish();
    EXPECT_FALSE(Exists(tree.Program()));
    // The removal stops at the program folder: the folder above it stays, even though it may be
    // empty now.
    EXPECT_TRUE(Exists(tree.Path("opt")));
}

TEST(UninstallFiles, WhatTheOperatorKeepsDecidesWhetherTheUninstallerStays) {
    // Whatever the operator keeps stays and is named: a file beside the programs, in a folder of his own
    // or a log leaves the step Ok and lets the uninstaller go (the folder stays for them); one in a
    // folder of the table keeps that folder, makes the step a warning and keeps the uninstaller.
    struct Case {
        const char* what;
        // Relative to the program folder, and also the exact text expected in the list of kept
        // files, so the model has to report paths in this form.
        const char* ownFile;
        const char* result;
        bool complete;
        bool uninstallerStays;
        bool folderStays;
    } cases[] = {
        {"own saved list beside the programs", "notes.nvl", "Ok", true, false, true},
        {"own report in a folder of his own", "Reports/daily.htm", "Ok", true, false,
         true},
        {"own log in the log folder", "Logs/mine.txt", "Ok", true, false, true},
        {"own file under Examples", "Examples/mine.nvl", "Warning: Cannot delete some files", false, true, true},
        {"own file two levels down", "Examples/Scripts/mine.sh", "Warning: Cannot delete some files", false, true, true},
        {"own file in the agent's folder", "OXA-Win/agent.log", "Warning: Cannot delete some files", false, true, true},
        {"a folder under a backup's name is no backup", "Examples/old.~nv/x", "Warning: Cannot delete some files", false,
         true, true},
        {"own file under a socket's name", "session.sock", "Ok", true, false, true},
        {"own folder under a socket's name", "old.sock/x", "Ok", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nvtest::InstalledTree tree;
        tree.LayOut();
        const std::string own = tree.Program() + c.ownFile;
        // Makes the operator's own folders where a case needs them. Two cases depend on it for
        // folders named like a backup and like a socket, "old.~nv" and "old.sock": the patterns
        // are meant for files, so the name of a folder must not get its contents deleted.
        fs::create_directories(fs::path(own).parent_path());
        std::ofstream(own) << "mine";
        auto model = ModelOf(tree);
        EXPECT_EQ(model->RemoveProgramFiles(), c.result);
        EXPECT_EQ(model->Complete(), c.complete);
        // The kept file is named, and nothing else: the uninstaller itself is not the operator's.
        EXPECT_EQ(model->Kept(), std::vector<std::string>{c.ownFile});
        // A kept file does not stop the rest of the work: every installed file is gone even in the
        // cases that end in a warning.
        for (const std::string& f : tree.Files()) EXPECT_FALSE(Exists(tree.Program() + f)) << f;
        // Finish acts on Complete: the uninstaller goes when the removal is complete and stays
        // otherwise, so that it can be started again. The program folder stays in all these cases
        // because the kept file is in it.
        model->Finish();
        EXPECT_TRUE(Exists(own));
        EXPECT_EQ(Exists(tree.Uninstaller()), c.uninstallerStays);
        EXPECT_EQ(Exists(tree.Program()), c.folderStays);
    }
}

// Binds a unix socket at path (left behind, as by a program that did not end cleanly).
bool MakeSocket(const std::string& path) {
    // Binding creates the entry in the file system, and closing the descriptor does not remove it,
    // which leaves just what the test wants. If no socket can be had the descriptor is -1, the
    // bind fails too and the function returns false.
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path has to fit into sun_path with its closing zero, 108 bytes on Linux, so the
    // temporary root must not be too deep. The structure was zeroed above, so its full size can be
    // given to bind.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(s);
    return bound;
}

// The account called nobody, which no test runs as.
uid_t NobodyUid() {
    // 65534 is the usual number of this account and is used when the system has no entry for the
    // name.
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

// The message-bus sockets go by their pattern; anything else under such a name is the operator's, and
// another account's socket is that account's.
TEST(UninstallFiles, OnlySocketsGoUnderASocketsName) {
    struct Case {
        const char* what;
        // Returns whether the entry could be made. The test asserts on it, so a system that cannot
        // provide a case fails there and not with a misleading result later.
        std::function<bool(nvtest::InstalledTree&, const std::string&)> make;  // makes the entry at the path
        bool goes;
        // Marks the cases that hand the entry to a foreign owner or group, which an ordinary user
        // is not allowed to do.
        bool asRoot = false;  // only root can give a socket to another account
    } cases[] = {
        {"a socket", [](nvtest::InstalledTree&, const std::string& p) { return MakeSocket(p); }, true},
        {"a regular file",
         [](nvtest::InstalledTree&, const std::string& p) { return static_cast<bool>(std::ofstream(p) << "notes"); },
         false},
        {"a link to a socket elsewhere",
         [](nvtest::InstalledTree& t, const std::string& p) {
             // The socket itself is outside the program folder, and the link is made only if that
             // succeeded. The name in the program folder fits the pattern, but the entry is a link
             // and not a socket, so it stays along with its target.
             return MakeSocket(t.Path("home/elsewhere.sock")) && ::symlink(t.Path("home/elsewhere.sock").c_str(), p.c_str()) == 0;
         },
         false},
        {"a named pipe", [](nvtest::InstalledTree&, const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, false},
        {"another account's socket",
         [](nvtest::InstalledTree&, const std::string& p) { return MakeSocket(p) && ::lchown(p.c_str(), NobodyUid(), -1) == 0; },
         false, true},
        {"a socket of this account in another account's group",
         [](nvtest::InstalledTree&, const std::string& p) {
             // An owner of -1 leaves the user id as it is and changes the group alone. Whose
             // socket it is depends on the user, so this one still goes.
             const group* g = ::getgrnam("nogroup");
             return g && MakeSocket(p) && ::lchown(p.c_str(), -1, g->gr_gid) == 0;
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRoot && ::geteuid() != 0) {
            std::cout << "skipped without root: " << c.what << std::endl;
            // Moves on to the next case, where GTEST_SKIP would end the whole test and lose the
            // cases that follow.
            continue;
        }
        nvtest::InstalledTree tree;
        tree.LayOut();
        const std::string path = tree.Program() + "session.sock";
        ASSERT_TRUE(c.make(tree, path));
        // Taken with lstat, so for the link case it describes the link and not the socket behind
        // it.
        struct stat before {};
        ::lstat(path.c_str(), &before);
        auto model = ModelOf(tree);
        // "Ok" whether the entry goes or stays: something of the operator's directly in the
        // program folder is no reason for a warning, it is just listed as kept.
        EXPECT_EQ(model->RemoveProgramFiles(), "Ok");
        EXPECT_EQ(Exists(path), !c.goes);
        if (!c.goes) {
            // As it was: the same entry, its owner and its mode.
            struct stat after {};
            EXPECT_EQ(::lstat(path.c_str(), &after), 0);
            // The same inode number means it is still the very same entry and was not deleted and
            // made again under its name.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_mode, before.st_mode);
        }
        EXPECT_EQ(model->Kept(), c.goes ? std::vector<std::string>() : std::vector<std::string>(1, "session.sock"));
        // The socket the link leads to is not touched.
        if (Exists(tree.Path("home/elsewhere.sock"))) {
            EXPECT_TRUE(fs::is_socket(tree.Path("home/elsewhere.sock")));
        }
    }
}

TEST(UninstallFiles, ALinkInTheProgramFolderGoesAsALink) {
    nvtest::InstalledTree tree;
    tree.LayOut();
    const std::string outside = tree.Path("elsewhere.ini");
    std::ofstream(outside) << "keep";
    // The installed file has to go first, because a link cannot be made at a name that is taken.
    fs::remove(tree.Program() + "velmora.ini");
    fs::create_symlink(outside, tree.Program() + "velmora.ini");
    // A backup's name on a link to a folder: the link is removed, not the folder.
    fs::create_directory_symlink(tree.Path("home"), tree.Program() + "Examples/linked.~ls");
    auto model = ModelOf(tree);
    EXPECT_EQ(model->RemoveProgramFiles(), "Ok");
    // A folder can be removed only when it is empty, so this also proves that the link with the
    // backup's name inside it was deleted.
    EXPECT_FALSE(Exists(tree.Program() + "Examples"));
    EXPECT_FALSE(Exists(tree.Program() + "velmora.ini"));
    EXPECT_TRUE(Exists(outside));
    // Something inside the folder the link led to: had the delete followed the link, it would be
    // missing.
    EXPECT_TRUE(Exists(tree.Path("home/Desk top")));
}

}  // namespace

namespace linked {

std::string Snapshot(const std::string& root) { return nvtest::InstalledTree::Snapshot(root); }

// What the uninstaller would delete below a folder reached through the link named rel: the table's files,
// the backups' patterns and the folders it removes when empty, each made in target.
void FillAsTheTableNames(const std::string& rel, const std::string& target) {
    // With rel "help/HTML" the prefix is "help/HTML/", and "help/HTML/ql/index.htm" is made in
    // target as "ql/index.htm". The closing '/' keeps a neighbour whose name merely begins with
    // the same letters from matching.
    const std::string prefix = rel + "/";
    const auto under = [&](const std::string& name) { return name.rfind(prefix, 0) == 0; };
    // Folders are made on their own as well, so those the table names without any file in them
    // exist too; an empty folder is the easiest thing to delete by mistake.
    for (const std::string& f : nv::setup::UninstallFolders())
        if (under(f)) fs::create_directories(target + "/" + f.substr(prefix.size()));
    std::vector<std::string> files;
    for (const std::string& f : nv::setup::UninstallFileTable())
        if (under(f)) files.push_back(f.substr(prefix.size()));
    // Taken by value because the pattern is cut and rewritten below into a name that it matches:
    // each '*' becomes 'x', so "*.~nv" turns into "x.~nv".
    for (std::string p : nv::setup::UninstallFilePatterns()) {
        if (!under(p)) continue;
        p = p.substr(prefix.size());
        for (char& c : p)
            if (c == '*') c = 'x';
        files.push_back(p);
    }
    // A name that is on no list, so the target also holds something the uninstaller would keep
    // even in its own folder.
    files.push_back("operator's own.txt");
    for (const std::string& f : files) {
        fs::create_directories(fs::path(target + "/" + f).parent_path());
        // The text names the file, so contents that ended up in the wrong file would show, and the
        // last two bytes are not plain text, so a change of encoding or line ends would show as
        // well.
        std::ofstream(target + "/" + f, std::ios::binary) << "outside: " << f << "\n\x01\xff";
    }
}

}  // namespace linked

// Replaces one entry of the installation at a time, a folder or a file at different depths, by a
// link to something outside. The uninstaller has to delete the link and must not reach through it,
// even though what lies behind has just the names it is looking for.
TEST(UninstallFiles, ALinkAtAnyLevelTheTableNamesGoesAsALinkAndWhatItPointsToStaysByteForByte) {
    struct Case {
        const char* rel;
        bool folder;  // a link to a folder (else to a file)
    } cases[] = {
        {"Examples", true},         {"Logs", true},        {"help", true},           {"help/HTML", true},
        {"help/HTML/ql", true},     {"Examples/Scripts", true}, {"Examples/QLReports", true}, {"OXA-Win", true},
        {"WebService", true},       {"WebService/images", true},
        {"norvan.ini", false},      {"oxa_cfg", false},    {"Examples/sample.nvl", false}, {"Logs/nvmonitor.txt", false},
        {"help/HTML/ql/index.htm", false}, {"WebService/images/logo.png", false}, {"nvmonitor.~nv", false},
        {"Examples/sample.~nv", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rel);
        nvtest::InstalledTree tree;
        tree.LayOut();
        const std::string link = tree.Program() + c.rel;
        // Outside the program folder but under the same temporary root, so it is cleaned up with
        // the tree and can be compared by one snapshot.
        const std::string target = tree.Path("elsewhere/target");
        fs::create_directories(tree.Path("elsewhere"));
        if (c.folder) {
            fs::create_directories(target);
            linked::FillAsTheTableNames(c.rel, target);
        } else {
            std::ofstream(target, std::ios::binary) << "outside file\n\x01\xff";
        }
        // Taken when the target is complete and before the link or the model exists, so any
        // difference later comes from the removal.
        const std::string before = linked::Snapshot(tree.Path("elsewhere"));
        std::error_code ec;
        // Clears whatever LayOut put at the name, be it a file, a whole folder or nothing; errors
        // go into ec instead of being thrown. The parent is then made again if needed, and the
        // link takes the freed name.
        fs::remove_all(link, ec);
        fs::create_directories(fs::path(link).parent_path());
        fs::create_symlink(target, link);

        auto model = ModelOf(tree);
        // A link in the place of an installed folder is no file of the operator's: the step is
        // "Ok" without a warning and the removal counts as complete.
        EXPECT_EQ(model->RemoveProgramFiles(), "Ok");
        EXPECT_TRUE(model->Complete());
        EXPECT_FALSE(Exists(link));
        EXPECT_EQ(linked::Snapshot(tree.Path("elsewhere")), before);
        for (const std::string& f : tree.Files()) EXPECT_FALSE(Exists(tree.Program() + f)) << f;
    }
}
