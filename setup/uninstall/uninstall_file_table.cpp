#include "setup/uninstall/uninstall_file_table.h"

namespace nv::setup {

const std::vector<std::string>& UninstallFileTable() {
    static const std::vector<std::string> table = {
        // The programs, their settings and the help.
        "norvan", "tessaly", "velmora", "oxa_mgr", "oxa_cfg",
        "norvan.ini", "tessaly.ini", "velmora.ini", "oxa_mgr.ini", "oxa.ini", "NVL_Mgr.ini", "language.ini",
        "nvlman.png", "manual.pdf",
        "help/HTML/mframe.htm", "help/HTML/tests.htm", "help/HTML/actions.htm", "help/HTML/options.htm",
        "help/HTML/ql/index.htm", "help/HTML/oxa-manager/index.htm", "help/index.htm",
        // The profile lists of every kind, with the backups made when the actions and schedules were
        // converted from an older format.
        "actions.lst", "schedule.lst", "holidays.lst", "MailList.lst", "Palettes.lst", "RepPList.lst",
        "prbypass.lst", "proxies.lst", "agents.lst", "qlrep.lst", "udvmacro.lst", "users.lst", "custmenu.lst",
        "actions.~ls", "schedule.~ls",
        // Look-up lists the windows read.
        "HostName.lst", "services.lst",
        // The test list the monitor keeps by default.
        "nvmonitor.nvl",
        // Samples: test lists, an import file, a script, report templates, test scripts and the log
        // analyser's report templates.
        "Examples/sample.nvl", "Examples/servers.nvl", "Examples/hosts.txt", "Examples/startup.rci",
        "Examples/report.htm", "Examples/summary.htm", "Examples/Scripts/check_disk.sh",
        "Examples/Scripts/check_url.sh", "Examples/QLReports/daily.htm", "Examples/QLReports/summary.htm",
        // The default logs, in the log folder or beside the programs.
        "Logs/nvmonitor.txt", "nvmonitor.txt",
        // The remote agent's and the web front end's files.
        "OXA-Win/oxa", "OXA-Win/oxa.ini", "OXA-Win/log.txt",
        "WebService/nvweb", "WebService/nvweb.ini", "WebService/index.htm",
        "WebService/images/logo.png", "WebService/images/ok.png", "WebService/images/bad.png",
    };
    return table;
}

const std::vector<std::string>& UninstallFilePatterns() {
    static const std::vector<std::string> patterns = {"*.~ls", "Examples/*.~ls", "*.~nv", "Examples/*.~nv",
                                                      "dialup-*.params", "dialup-*.params.new"};
    return patterns;
}

const std::vector<std::string>& UninstallSocketPatterns() {
    static const std::vector<std::string> patterns = {"*.sock"};
    return patterns;
}

const std::vector<std::string>& UninstallFolders() {
    static const std::vector<std::string> folders = {
        "Examples/QLReports", "Examples/Scripts", "Examples", "WebService/images", "WebService", "OXA-Win",
        "help/HTML/ql", "help/HTML/oxa-manager", "help/HTML", "help"};
    return folders;
}

}  // namespace nv::setup
