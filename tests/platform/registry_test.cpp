/*
 * Tests the key and value store that is kept as an INI file, where a section is a key. Each test
 * works in its own temporary folder, to which environment variables point the store and the
 * program's home. Changes made on an opened key are written by Commit, whereas DeleteKey changes
 * the file itself; results are then read back through a second TRegistry, the INI reader or
 * Python. The settings tests attach a store to the process-wide settings, and at the end detach it
 * and publish defaults.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/ini_file.h"
#include "core/settings/settings.h"

using namespace nv;

namespace {

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X in place, so the template must be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/nvregistry.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("NORVANE_HOME", dir_.c_str(), 1);
        // The etc folder is not created here, so writing the store for the first time has to make
        // it.
        setenv("NORVANE_REGISTRY", (dir_ + "/etc/registry.ini").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("NORVANE_HOME");
        unsetenv("NORVANE_REGISTRY");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    static unsigned Mode(const std::string& path) {
        // Zeroed first, so a missing file gives mode 0 and fails the comparison with 0600; the
        // mask below drops the file type bits.
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_mode & 07777;
    }
    std::string dir_;
};

}  // namespace

TEST_F(Registry, ScopesNameTheirFiles) {
    EXPECT_EQ(RegistryFileName(TRegistryScope::System), dir_ + "/etc/registry.ini");
    unsetenv("NORVANE_REGISTRY");
    EXPECT_EQ(RegistryFileName(TRegistryScope::System), "/etc/norvane/registry.ini");
    setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
    EXPECT_EQ(RegistryFileName(TRegistryScope::User), dir_ + "/cfg/norvane/registry.ini");
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(Registry, KeysAreSectionsOfAPrivateFile) {
    const std::string file = RegistryFileName(TRegistryScope::System);
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("Software\\Other", false));  // no store yet, no creation
    ASSERT_TRUE(reg.OpenKey("Software\\Other", true));
    reg.WriteString("Name", "v");
    reg.WriteInteger("Count", 3);
    ASSERT_TRUE(reg.Commit());
    EXPECT_EQ(Mode(file), 0600u);
    TRegistry back;
    // A second object has to read the file; the other spelling shows that key and value names
    // match in any case.
    ASSERT_TRUE(back.OpenKey("software\\other", false));
    EXPECT_EQ(back.ReadString("name"), "v");
    EXPECT_EQ(back.ReadInteger("Count"), 3);
    EXPECT_FALSE(back.ValueExists("Missing"));
}

TEST_F(Registry, SettingsKeepTheServicePasswordThere) {
    // Another program's key in the same store stays.
    {
        TRegistry other;
        ASSERT_TRUE(other.OpenKey("Software\\Other", true));
        other.WriteString("Name", "v");
        ASSERT_TRUE(other.Commit());
    }
    SetSettingsRegistry(std::make_shared<TRegistrySettingsStore>());
    TSettings s;
    s.Service.Logon = true;
    s.Service.User = "monitor";
    s.Service.Pswd = "abc";
    s.Service.InitData2 = true;
    SaveSettings(s);
    const std::string file = RegistryFileName(TRegistryScope::System);
    EXPECT_EQ(Mode(file), 0600u);
    TIniFile ini(file);
    // Pins the stored form of the password, which differs from the plain text; LoadSettings below
    // must turn it back into abc.
    EXPECT_EQ(ini.ReadString(kProductRegistryKey, "InitData1", ""), "000594000392000194");
    EXPECT_EQ(ini.ReadString(kProductRegistryKey, "InitData2", ""), "1");
    EXPECT_EQ(ini.ReadString("Software\\Other", "Name", ""), "v");
    // Replaces the current settings with defaults, so the values checked after LoadSettings can
    // only have come from the files.
    PublishSettings(TSettings());
    LoadSettings();
    EXPECT_EQ(Settings()->Service.Pswd, "abc");
    EXPECT_TRUE(Settings()->Service.InitData2);
    EXPECT_EQ(Settings()->Service.User, "monitor");
    SetSettingsRegistry(nullptr);
    PublishSettings(TSettings());
}

TEST_F(Registry, AStoreThatCannotBeWrittenLeavesTheValuesUnwritten) {
    // A folder that is a plain file cannot hold the store, whoever we run as.
    std::ofstream(dir_ + "/blocked") << "x";
    setenv("NORVANE_REGISTRY", (dir_ + "/blocked/registry.ini").c_str(), 1);
    SetSettingsRegistry(std::make_shared<TRegistrySettingsStore>());
    TSettings s;
    s.Service.Pswd = "secret";
    s.Norvan.MaxThreads = 3;
    EXPECT_NO_THROW(SaveSettings(s));
    // The failed store write must not stop the rest of the save: settings kept in norvan.ini are
    // still written.
    EXPECT_EQ(TIniFile(dir_ + "/norvan.ini").ReadInteger("Norvan", "MaxThreads", 0), 3);
    LoadSettings();
    // The password was not stored, so loading gives an empty one.
    EXPECT_EQ(Settings()->Service.Pswd, "");
    SetSettingsRegistry(nullptr);
    PublishSettings(TSettings());
}

namespace {

// The store's sections as Python's configparser reads the file: an independent view of what was written.
std::string SectionsByPython(const std::string& file) {
    std::ostringstream cmd;
    // optionxform=str keeps the case of value names, which configparser would lower, and
    // interpolation=None keeps % literal. A section prints as its name, a colon and its value
    // names joined by commas, with | between sections.
    cmd << "python3 -c \"import configparser,sys;c=configparser.ConfigParser(interpolation=None,strict=False);"
           "c.optionxform=str;c.read(sys.argv[1]);print('|'.join(s+':'+','.join(c[s]) for s in c.sections()))\" '"
        << file << "'";
    FILE* p = ::popen(cmd.str().c_str(), "r");
    std::string out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace

TEST_F(Registry, DeletingAKeyTakesItsSubKeysButNotKeysThatOnlyShareItsStart) {
    const std::string file = RegistryFileName(TRegistryScope::System);
    std::filesystem::create_directories(dir_ + "/etc");
    // Sub and Sub\Deeper lie under the deleted key, the latter written in capitals; Norvane 4 and
    // NorvaneX continue the name without a backslash and so are keys of their own.
    std::ofstream(file) << "[Software\\Tarnwell\\Norvane]\nInitData1=x\n"
                           "[Software\\Tarnwell\\Norvane\\Sub]\nA=1\n"
                           "[SOFTWARE\\TARNWELL\\NORVANE\\Sub\\Deeper]\nB=2\n"
                           "[Software\\Tarnwell\\Norvane 4]\nLastRunPath=/opt/norvane4/norvan\nOptWizardVer=1\n"
                           "[Software\\Tarnwell\\NorvaneX]\nC=3\n";
    TRegistry reg;
    EXPECT_TRUE(reg.KeyExists("\\software\\tarnwell\\norvane"));
    // An absolute path with its leading backslash names the same key, in any case.
    EXPECT_TRUE(reg.DeleteKey("\\Software\\Tarnwell\\NORVANE"));
    EXPECT_FALSE(reg.KeyExists("Software\\Tarnwell\\Norvane"));
    EXPECT_EQ(SectionsByPython(file),
              "Software\\Tarnwell\\Norvane 4:LastRunPath,OptWizardVer|Software\\Tarnwell\\NorvaneX:C");
    EXPECT_EQ(Mode(file), 0600u);
    // Nothing left to delete is not a failure, and the store is not rewritten for it.
    const auto before = std::filesystem::last_write_time(file);
    EXPECT_TRUE(reg.DeleteKey("Software\\Tarnwell\\Norvane"));
    EXPECT_EQ(std::filesystem::last_write_time(file), before);
    EXPECT_FALSE(reg.DeleteKey("\\"));  // the whole store is no key

    ASSERT_TRUE(reg.OpenKey("\\Software\\Tarnwell\\Norvane 4", false));
    EXPECT_TRUE(reg.DeleteValue("optwizardver"));
    ASSERT_TRUE(reg.Commit());
    EXPECT_EQ(SectionsByPython(file), "Software\\Tarnwell\\Norvane 4:LastRunPath|Software\\Tarnwell\\NorvaneX:C");
    TRegistry closed;
    // No key was opened on this object, so there is nothing to delete from and the call fails.
    EXPECT_FALSE(closed.DeleteValue("LastRunPath"));
}

TEST_F(Registry, AKeyInAStoreThatCannotBeReadIsNotReportedDeleted) {
    // A folder in the store's place cannot be read, whoever we run as.
    std::filesystem::create_directories(dir_ + "/etc/registry.ini");
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("Software\\Tarnwell\\Norvane"));
    // False here, where an absent key gives true: a caller can tell a store that could not be read
    // from one without the key.
    EXPECT_FALSE(reg.DeleteKey("Software\\Tarnwell\\Norvane"));
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/etc/registry.ini"));
}
