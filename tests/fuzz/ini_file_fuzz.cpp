// INI files (norvan.ini and the others): every section and key read back, then the program's own
// settings loaded from the same bytes. The bytes are parsed in memory, as the file reader parses what
// it read: no file is written per input.
#include "tests/fuzz/fuzz_input.h"

#include "core/base/ini_file.h"
#include "core/settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nvfuzz::Home();  // the settings resolve their log names in a private program folder
    try {
        nv::TIniFile ini = nv::TIniFile::FromText("norvan.ini", nvfuzz::Bytes(data, size));
        for (const std::string& section : ini.ReadSections())
            for (const std::string& key : ini.ReadSection(section)) {
                ini.ReadString(section, key, "");
                ini.ReadInteger(section, key, 0);
                ini.ReadFloat(section, key, 0.0);
            }
        nv::TSettings s;
        nv::LoadSettingsFrom(s, ini, nullptr);
    } catch (const nv::Exception&) {
    }
    return 0;
}
