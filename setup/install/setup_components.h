#pragma once
// What the distribution can install: the seven components setup.ini's sections are numbered by, and the
// installation packages, three fixed component sets and "Custom". Their sizes are measured from the
// distribution itself (setup_component_sizes.h).
#include <array>
#include <string>

namespace nv::setup {

struct TSetupComponent {
    const char* Name;
    bool CheckedAtFirst;  // when the distribution includes it
    const char* Description;  // shown when the row is selected
};

inline constexpr int kComponentCount = 7;
// Index = the component number of setup.ini's sections.
extern const std::array<TSetupComponent, kComponentCount> ComponentTable;

struct TSetupPackage {
    const char* Name;
    const char* Hint;      // the sentence of the info button's hint window
};

inline constexpr int kPackageCount = 4;
inline constexpr int kCustomPackage = 3;
inline constexpr int kDefaultPackage = 2;
extern const std::array<TSetupPackage, kPackageCount> SetupPackages;

// Whether a fixed package installs the component ("Custom" keeps the operator's checks instead).
bool PackageHasComponent(int package, int component);

// 12345 -> "12,345": the sizes of the components page.
std::string GroupThousands(long long value);

}  // namespace nv::setup
