#pragma once
// Private ODBC data sources for one test: an odbc.ini in a temp folder that unixODBC reads through
// ODBCSYSINI / ODBCINI while the object lives, so tests never touch /etc/odbc.ini or ~/.odbc.ini.
// unixODBC keeps what it read from odbc.ini for 20 seconds, keyed by data source name and not by the
// file: the object empties that cache whenever it starts, changes or ends, so a test that runs after
// another one in the same process does not reach the data sources (the database files) of the first.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace nvtest {

// Empties unixODBC's cache of what it read from the ini files; scratch is a file it may write to.
void ForgetCachedOdbcIni(const std::string& scratch);

class OdbcIni {
public:
    explicit OdbcIni(const std::string& folder) : folder_(folder) {
        Save();
        ::setenv("ODBCSYSINI", folder_.c_str(), 1);
        ::setenv("ODBCINI", (folder_ + "/odbc.ini").c_str(), 1);
        ForgetCachedOdbcIni(Scratch());
    }
    // The places of before come back: the tests' environment names a user's odbc.ini of its own (unixODBC
    // would otherwise take the one in the account's home from the password file, whatever HOME says).
    ~OdbcIni() {
        Restore("ODBCSYSINI", oldSys_);
        Restore("ODBCINI", oldUser_);
        ForgetCachedOdbcIni(Scratch());
    }
    OdbcIni(const OdbcIni&) = delete;
    OdbcIni& operator=(const OdbcIni&) = delete;

    // The driver library of Debian's package by file name (libsqlite3odbc.so, psqlodbca.so); empty when absent.
    static std::string DriverPath(const std::string& file) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib", ec)) {
            const auto p = e.path() / "odbc" / file;
            if (std::filesystem::exists(p)) return p.string();
        }
        return {};
    }

    // Adds or replaces a data source; keys as the driver reads them ("Database", "Servername", ...).
    void AddDataSource(const std::string& name, const std::string& driverFile,
                       const std::map<std::string, std::string>& keys) {
        const std::string driver = DriverPath(driverFile);
        if (driver.empty()) throw std::runtime_error("ODBC driver not installed: " + driverFile);
        std::string section = "[" + name + "]\nDriver = " + driver + "\n";
        for (const auto& [k, v] : keys) section += k + " = " + v + "\n";
        sections_[name] = section;
        Save();
    }

    // Data source for an SQLite database file.
    void AddSqlite(const std::string& name, const std::string& dbFile) {
        AddDataSource(name, "libsqlite3odbc.so", {{"Database", dbFile}, {"Timeout", "2000"}});
    }

    // Data source for a PostgreSQL server (user and password come with the connect call).
    void AddPostgres(const std::string& name, const std::string& host, int port, const std::string& database) {
        AddDataSource(name, "psqlodbca.so",
                      {{"Servername", host}, {"Port", std::to_string(port)}, {"Database", database},
                       {"SSLmode", "disable"}, {"BoolsAsChar", "0"}, {"TextAsLongVarchar", "0"}});
    }

    const std::string& Folder() const { return folder_; }

private:
    void Save() {
        std::ofstream ini(folder_ + "/odbc.ini", std::ios::trunc);
        ini << "[ODBC Data Sources]\n";
        for (const auto& [name, section] : sections_) ini << name << " = " << name << "\n";
        for (const auto& [name, section] : sections_) ini << "\n" << section;
        std::ofstream(folder_ + "/odbcinst.ini", std::ios::app).close();
        ForgetCachedOdbcIni(Scratch());
    }
    std::string Scratch() const { return folder_ + "/odbc-cache-reset.ini"; }

    static std::pair<bool, std::string> Current(const char* name) {
        const char* value = std::getenv(name);
        return {value != nullptr, value ? value : ""};
    }
    static void Restore(const char* name, const std::pair<bool, std::string>& old) {
        if (old.first) ::setenv(name, old.second.c_str(), 1);
        else ::unsetenv(name);
    }

    std::pair<bool, std::string> oldSys_ = Current("ODBCSYSINI"), oldUser_ = Current("ODBCINI");
    std::string folder_;
    std::map<std::string, std::string> sections_;
};

}  // namespace nvtest
