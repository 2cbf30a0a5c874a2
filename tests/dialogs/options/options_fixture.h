/*
 * Gives each options test a temporary program folder and the global state the dialog code works
 * with, and takes that state away afterwards. SetUp points the settings location at the folder,
 * installs a user list and a scripted prompt, and writes the prepared settings through the
 * program's own save and load calls. Tests then judge the file in two ways: FileBytes for exact
 * bytes, and ReadIni with Diff for single values as seen by a reader that shares no code with the
 * program.
 */
#pragma once
// A program folder with a settings file, an operator allowed to change options, scripted prompts and
// Python's configparser as the independent reader of norvan.ini.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "core/base/prompt.h"
#include "core/lists/user_list.h"
#include "core/settings/settings.h"
#include "dialogs/options/options_dialog.h"
#include "tests/support/qt_app.h"
#include "tests/support/temp_home.h"

namespace nvtest {

using TIniMap = std::map<std::string, std::string>;  // "Section/Key" -> value

class OptionsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder and the file name are set before WriteSettings runs at the end, because
        // LoadSettings takes no path and has to find the file by them.
        QtApp();
        ::setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
        nv::SetSettingsFileName("norvan.ini");
        users = std::make_unique<nv::TUsersList>();
        nv::TUserRec local;
        local.Name = "local";
        local.Status = nv::usEnabled;
        local.Rights = 0xFFFF;
        users->Add(local, false);
        // UsersList is a raw pointer to an object the fixture owns, so TearDown sets it back to
        // null before users is destroyed.
        nv::UsersList = users.get();
        nv::CurrentUserID = -1;
        nv::SetPrompt(&prompt);
        WriteSettings(Prepared());
    }
    void TearDown() override {
        nv::SetPrompt(nullptr);
        nv::UsersList = nullptr;
        // Default settings replace the test's own, so that a later test in the same process does
        // not start with them.
        nv::PublishSettings(nv::TSettings{});
    }

    // Settings in which every control can be changed on its own without a check of "Save" refusing.
    static nv::TSettings Prepared() {
        nv::TSettings s;
        s.Service.User = "svc";
        s.Logging.odbcLogSource = "dsn";
        s.Logging.SysLogFileName = "system.htm";
        s.LogViewers.HTMLViewerCmd = "viewer %log%";
        s.LogViewers.DBFViewerCmd = "dbview %log%";
        for (size_t i = 0; i < 6; ++i) s.Reports.ReportFile[i] = "r" + std::to_string(i + 1) + ".htm";
        s.Reports.ActionsProfile = 3;
        s.SMTP.Account[0].Server = "mail.example.test";
        return s;
    }

    void WriteSettings(nv::TSettings s) {
        nv::SaveSettingsFile(s, IniPath(), nullptr);
        nv::LoadSettings();
    }

    std::string IniPath() const { return home.File("norvan.ini"); }

    std::string FileBytes() const {
        std::ifstream in(IniPath(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // The file as Python's configparser reads it (keys keep their case, no interpolation).
    TIniMap ReadIni() const {
        QProcess py;
        // Debian's interpreter directly: version-manager shims in PATH cost a second a call.
        py.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", {"-c",
                             "import configparser,json,sys\n"
                             "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
                             "c.optionxform=str\n"
                             "c.read(sys.argv[1],encoding='utf-8')\n"
                             "print(json.dumps({s+'/'+k:v for s in c.sections() for k,v in c[s].items()}))",
                             QString::fromStdString(IniPath())});
        // EXPECT does not stop the call: output that is not JSON parses to an empty object, and
        // the caller then gets an empty map.
        EXPECT_TRUE(py.waitForFinished(20000));
        const QJsonObject obj = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
        TIniMap out;
        for (auto it = obj.begin(); it != obj.end(); ++it) out[it.key().toStdString()] = it.value().toString().toStdString();
        return out;
    }

    // Two passes are needed because the first walks just the keys of a. With a = {S/x: 1} and b =
    // {S/x: 2, S/y: 3} the first pass gives S/x -> (1, 2) and the second S/y -> (<missing>, 3);
    // equal maps give an empty result.
    static std::map<std::string, std::pair<std::string, std::string>> Diff(const TIniMap& a, const TIniMap& b) {
        std::map<std::string, std::pair<std::string, std::string>> d;
        for (const auto& [k, v] : a)
            if (!b.count(k) || b.at(k) != v) d[k] = {v, b.count(k) ? b.at(k) : "<missing>"};
        for (const auto& [k, v] : b)
            if (!a.count(k)) d[k] = {"<missing>", v};
        return d;
    }

    TempHome home;
    nv::ScriptedPrompt prompt;
    std::unique_ptr<nv::TUsersList> users;
};

}  // namespace nvtest
