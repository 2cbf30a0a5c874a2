#include "platform/registry.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "core/base/exceptions.h"
#include "core/base/ini_file.h"

namespace nv {

const char* const kProductRegistryKey = "Software\\Tarnwell\\Norvane";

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

TRegistry::TRegistry(TRegistryScope scope) : fileName_(RegistryFileName(scope)) {}
TRegistry::TRegistry(std::string fileName) : fileName_(std::move(fileName)) {}
TRegistry::~TRegistry() = default;

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    try {
        auto ini = std::make_unique<TIniFile>(fileName_);
        if (!canCreate && !ini->SectionExists(key)) return false;
        ini->SetFileMode(0600);
        ini_ = std::move(ini);
        key_ = key;
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool TRegistry::ValueExists(const std::string& name) const { return ini_ && ini_->ValueExists(key_, name); }

std::string TRegistry::ReadString(const std::string& name) const {
    return ini_ ? ini_->ReadString(key_, name, "") : std::string();
}

bool TRegistry::ReadBool(const std::string& name) const { return ini_ && ini_->ReadBool(key_, name, false); }

int TRegistry::ReadInteger(const std::string& name) const { return ini_ ? ini_->ReadInteger(key_, name, 0) : 0; }

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    if (ini_) ini_->WriteString(key_, name, value);
}

void TRegistry::WriteBool(const std::string& name, bool value) {
    if (ini_) ini_->WriteBool(key_, name, value);
}

void TRegistry::WriteInteger(const std::string& name, int value) {
    if (ini_) ini_->WriteInteger(key_, name, value);
}

bool TRegistry::Commit() {
    if (!ini_) return false;
    try {
        const std::filesystem::path folder = std::filesystem::path(fileName_).parent_path();
        if (!folder.empty()) {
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

bool TRegistrySettingsStore::ReadValues(TRegistryValues& out) {
    TRegistry reg(fileName_);
    if (!reg.OpenKey(kProductRegistryKey, false)) return false;
    if (reg.ValueExists("InitData1")) out.InitData1 = reg.ReadString("InitData1");
    if (reg.ValueExists("InitData2")) out.InitData2 = reg.ReadBool("InitData2");
    if (reg.ValueExists("InitData3")) out.InitData3 = reg.ReadString("InitData3");
    if (reg.ValueExists("InitData4")) out.InitData4 = reg.ReadBool("InitData4");
    return true;
}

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
