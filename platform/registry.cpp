/*
 * Keeps registry keys as sections of an INI file. OpenKey loads the file into ini_ and sets key_;
 * the value methods then work on that copy in memory, and Commit writes it out. KeyExists and
 * DeleteKey load a copy of their own and leave ini_ alone. TRegistrySettingsStore runs the whole
 * sequence of open, read or write, and commit on the product key.
 */
#include "platform/registry.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "core/base/exceptions.h"
#include "core/base/ini_file.h"

namespace nv {

const char* const kProductRegistryKey = "Software\\Tarnwell\\Norvane";

// A variable that is set but empty counts as unset. With only HOME=/root the user file is
// /root/.config/norvane/registry.ini; with neither variable the path is relative to the working
// directory.
std::string RegistryFileName(TRegistryScope scope) {
    if (scope == TRegistryScope::System) {
        if (const char* env = std::getenv("NORVANE_REGISTRY"); env && *env) return env;
        return "/etc/norvane/registry.ini";
    }
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        base = ".config";
    }
    return base + "/norvane/registry.ini";
}

namespace {

// The key path as the store's section names keep it: without the leading backslash of an absolute path.
std::string StoredKey(const std::string& key) {
    // A key made only of backslashes ends up empty, which DeleteKey refuses.
    size_t start = 0;
    while (start < key.size() && key[start] == '\\') ++start;
    return key.substr(start);
}

// Whether section is key itself or one of its sub-keys; names ignore case as the store's do.
bool IsKeyOrSubKey(const std::string& section, const std::string& key) {
    if (section.size() < key.size()) return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(section[i])) != std::tolower(static_cast<unsigned char>(key[i])))
            return false;
    // The character after the common prefix decides: for key "Soft\App", section "soft\app\Sub"
    // belongs to it and "Soft\AppX" does not.
    return section.size() == key.size() || section[key.size()] == '\\';
}

}  // namespace

TRegistry::TRegistry(TRegistryScope scope) : fileName_(RegistryFileName(scope)) {}
TRegistry::TRegistry(std::string fileName) : fileName_(std::move(fileName)) {}
// Defined here, where TIniFile is a complete type, because unique_ptr needs that to delete it and
// the header only declares the class.
TRegistry::~TRegistry() = default;

// The new copy goes into ini_ only after the existence check, so a failed call leaves an earlier
// open key and its pending writes in place. canCreate merely skips that check; no section is added
// here.
bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    try {
        auto ini = std::make_unique<TIniFile>(fileName_);
        if (!canCreate && !ini->SectionExists(StoredKey(key))) return false;
        ini->SetFileMode(0600);
        ini_ = std::move(ini);
        key_ = StoredKey(key);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool TRegistry::ValueExists(const std::string& name) const { return ini_ && ini_->ValueExists(key_, name); }

std::vector<std::string> TRegistry::ValueNames() const {
    return ini_ ? ini_->ReadSection(key_) : std::vector<std::string>();
}

// A missing value and an unopened key both read as the default, here and in ReadBool and
// ReadInteger; ValueExists tells a stored default from a missing value.
std::string TRegistry::ReadString(const std::string& name) const {
    return ini_ ? ini_->ReadString(key_, name, "") : std::string();
}

bool TRegistry::ReadBool(const std::string& name) const { return ini_ && ini_->ReadBool(key_, name, false); }

int TRegistry::ReadInteger(const std::string& name) const { return ini_ ? ini_->ReadInteger(key_, name, 0) : 0; }

// Without an open key the write methods do nothing; the caller learns of it from Commit, which
// then returns false.
void TRegistry::WriteString(const std::string& name, const std::string& value) {
    if (ini_) ini_->WriteString(key_, name, value);
}

void TRegistry::WriteBool(const std::string& name, bool value) {
    if (ini_) ini_->WriteBool(key_, name, value);
}

void TRegistry::WriteInteger(const std::string& name, int value) {
    if (ini_) ini_->WriteInteger(key_, name, value);
}

// True means only that a key was open, not that the value existed.
bool TRegistry::DeleteValue(const std::string& name) {
    if (!ini_) return false;
    ini_->DeleteKey(key_, name);
    return true;
}

bool TRegistry::KeyExists(const std::string& key) const {
    try {
        const TIniFile ini(fileName_);
        return ini.SectionExists(StoredKey(key));
    } catch (const Exception&) {
        return false;
    }
}

bool TRegistry::DeleteKey(const std::string& key) {
    const std::string stored = StoredKey(key);
    if (stored.empty()) return false;  // the whole store is not a key
    try {
        TIniFile ini(fileName_);
        bool found = false;
        for (const std::string& section : ini.ReadSections()) {
            if (!IsKeyOrSubKey(section, stored)) continue;
            ini.EraseSection(section);
            found = true;
        }
        // Nothing matched, so the file is not rewritten.
        if (!found) return true;
        ini.SetFileMode(0600);
        ini.UpdateFile();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool TRegistry::Commit() {
    if (!ini_) return false;
    try {
        const std::filesystem::path folder = std::filesystem::path(fileName_).parent_path();
        if (!folder.empty()) {
            // The overload with ec reports a system error without throwing a standard library
            // exception, which the handler below does not catch. The result of Commit rests on
            // UpdateFile alone.
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
        }
        ini_->UpdateFile();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

TRegistrySettingsStore::TRegistrySettingsStore(TRegistryScope scope) : fileName_(RegistryFileName(scope)) {}
TRegistrySettingsStore::TRegistrySettingsStore(std::string fileName) : fileName_(std::move(fileName)) {}

// Only values present in the store are assigned, so the other fields of out keep what the caller
// put there.
bool TRegistrySettingsStore::ReadValues(TRegistryValues& out) {
    TRegistry reg(fileName_);
    if (!reg.OpenKey(kProductRegistryKey, false)) return false;
    if (reg.ValueExists("InitData1")) out.InitData1 = reg.ReadString("InitData1");
    if (reg.ValueExists("InitData2")) out.InitData2 = reg.ReadBool("InitData2");
    if (reg.ValueExists("InitData3")) out.InitData3 = reg.ReadString("InitData3");
    if (reg.ValueExists("InitData4")) out.InitData4 = reg.ReadBool("InitData4");
    return true;
}

// Fields that are not set are skipped and their stored values stay. The single Commit at the end
// writes all changes together.
bool TRegistrySettingsStore::WriteValues(const TRegistryValues& values) {
    TRegistry reg(fileName_);
    if (!reg.OpenKey(kProductRegistryKey, true)) return false;
    if (values.InitData1) reg.WriteString("InitData1", *values.InitData1);
    if (values.InitData2) reg.WriteBool("InitData2", *values.InitData2);
    if (values.InitData3) reg.WriteString("InitData3", *values.InitData3);
    if (values.InitData4) reg.WriteBool("InitData4", *values.InitData4);
    return reg.Commit();
}

}  // namespace nv
