#pragma once
// The values of the product key that the settings keep outside norvan.ini: the service account's
// password and three values that are carried through unchanged. Core only sees this interface; the
// platform layer stores the values (an INI store with mode 0600, since it holds a password).
#include <optional>
#include <string>

namespace nv {

// A value that is not present is left unset.
struct TRegistryValues {
    std::optional<std::string> InitData1;  // the service password, encoded (EncodeServicePassword)
    std::optional<bool> InitData2;
    std::optional<std::string> InitData3;  // encoded like InitData1; carried through as stored
    std::optional<bool> InitData4;
};

class TSettingsRegistry {
public:
    virtual ~TSettingsRegistry() = default;
    // False when the key cannot be opened; out is then untouched.
    virtual bool ReadValues(TRegistryValues& out) = 0;
    // Opens the key with creation and writes the set values; false when that is not possible (the values
    // then stay unwritten).
    virtual bool WriteValues(const TRegistryValues& values) = 0;
};

// Each character, from the last to the first, as six decimal digits of 2 x position x code.
std::string EncodeServicePassword(const std::string& password);
// The inverse. An incomplete last group is ignored; a group that is not six digits or does not give a
// character code gives an empty password.
std::string DecodeServicePassword(const std::string& encoded);

}  // namespace nv
