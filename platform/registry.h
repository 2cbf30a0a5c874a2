#pragma once
// The registry of the original platform, kept as INI files: each key is a section named by its path, each
// value a key=value line. The system scope lives in /etc/norvane/registry.ini (or $NORVANE_REGISTRY), the
// user scope in $XDG_CONFIG_HOME/norvane/registry.ini. Files are written with mode 0600: they hold the
// service password.
#include <memory>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"

namespace nv {

class TIniFile;

enum class TRegistryScope { System, User };

// The product key under which the settings keep their registry values.
extern const char* const kProductRegistryKey;

// The store's file name for the scope.
std::string RegistryFileName(TRegistryScope scope);

// One open key. Reads see the file as it was when the key was opened; writes are kept until Commit.
// Key paths ignore case, and a leading backslash ("\\Software\\...") names the same key as none.
class TRegistry {
public:
    explicit TRegistry(TRegistryScope scope = TRegistryScope::System);
    explicit TRegistry(std::string fileName);  // a store in the given file
    ~TRegistry();

    // False when the store cannot be read, or the key does not exist and canCreate is not set.
    bool OpenKey(const std::string& key, bool canCreate);
    bool ValueExists(const std::string& name) const;
    // The names of the open key's values, as they are now (writes and deletes not yet committed included).
    std::vector<std::string> ValueNames() const;
    std::string ReadString(const std::string& name) const;
    bool ReadBool(const std::string& name) const;
    int ReadInteger(const std::string& name) const;
    void WriteString(const std::string& name, const std::string& value);
    void WriteBool(const std::string& name, bool value);
    void WriteInteger(const std::string& name, int value);
    // Removes the value from the open key (kept until Commit); false when no key is open.
    bool DeleteValue(const std::string& name);
    // Writes the store (creating its folder); false when that is not possible, nothing is then changed.
    bool Commit();

    // Whether the store holds the key (read afresh; any open key is not affected).
    bool KeyExists(const std::string& key) const;
    // Removes the key with all its sub-keys from the store and writes it at once. True when the store
    // holds none of them afterwards (also when there was nothing to remove); false when the store cannot
    // be read or written, and it is then left as it was.
    bool DeleteKey(const std::string& key);

private:
    std::string fileName_;
    std::string key_;
    std::unique_ptr<TIniFile> ini_;
};

// The settings' registry values in the system scope's product key.
class TRegistrySettingsStore : public TSettingsRegistry {
public:
    explicit TRegistrySettingsStore(TRegistryScope scope = TRegistryScope::System);
    explicit TRegistrySettingsStore(std::string fileName);
    bool ReadValues(TRegistryValues& out) override;
    bool WriteValues(const TRegistryValues& values) override;

private:
    std::string fileName_;
};

}  // namespace nv
