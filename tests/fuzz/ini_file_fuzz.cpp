// INI files (norvan.ini and the others): every section and key read back, then the program's own
// settings loaded from the same bytes.
#include "tests/fuzz/fuzz_input.h"

#include "core/base/ini_file.h"
#include "core/settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = nvfuzz::InputFile(data, size, "norvan.ini");
    try {
        nv::TIniFile ini(path);
        for (const std::string& section : ini.ReadSections())
            for (const std::string& key : ini.ReadSection(section)) {
                ini.ReadString(section, key, "");
                ini.ReadInteger(section, key, 0);
                ini.ReadFloat(section, key, 0.0);
            }
        nv::TSettings s;
        nv::LoadSettingsFile(s, path, nullptr);
    } catch (const nv::Exception&) {
    }
    return 0;
}
