/*
 * Holds the texts of the components and packages the installer offers, the rule for which package
 * contains which component, and a formatter for sizes. The two tables and PackageHasComponent are
 * tied together by row numbers alone, so moving a row changes what a package installs.
 */
#include "setup/install/setup_components.h"

namespace nv::setup {

// The installer's shortcut list uses these positions as numbers too, so a new order here must be
// carried over there.
const std::array<TSetupComponent, kComponentCount> ComponentTable = {{
    {"Norvane & NVL Manager", true,
     "The monitor Norvane, which runs the tests of your hosts, services and resources, keeps their statistics "
     "and starts alert actions, together with NVL Manager, which prepares and merges test lists."},
    {"Quillet", true,
     "The log analyzer: loads the monitor's logs, shows each test's statistics and charts and writes HTML "
     "reports."},
    {"OXA for Windows", false,
     "The remote monitoring agent for Windows computers, a program of its own, installed into OXA-Win when "
     "the distribution holds it. Copy it to the computers you want to watch through an agent."},
    {"OXA Manager", true,
     "Administers remote monitoring agents: their list, settings, reloads and upgrades, many agents at once."},
    {"NV Telnet Service", true,
     "Lets operators control the monitor from any telnet client: the commands are relayed to its remote "
     "control interface."},
    {"NV Web Service", true,
     "The web front end of the monitor, a program of its own for operators who work from a browser, "
     "installed into WebService when the distribution holds it."},
    {"Manual (PDF format)", true, "The printable manual, manual.pdf. The help pages are installed in any case."},
}};

const std::array<TSetupPackage, kPackageCount> SetupPackages = {{
    {"Basic", "Installs Norvane with NVL Manager and the documentation only."},
    {"Standard", "Installs Norvane with NVL Manager, Quillet and the documentation."},
    {"Complete", "Installs every component the distribution holds except the remote agent OXA for Windows."},
    {"Custom", "Use this mode to select list of components to install"},
}};

// Components 0 and 6 belong to every package number, packages 1 and 2 add component 1, and package
// 2 adds 3 to 5. Component 2 is in none, and a number outside the table gives false.
bool PackageHasComponent(int package, int component) {
    switch (component) {
        case 0:
        case 6:
            return true;
        case 1:
            return package == 1 || package == 2;
        case 3:
        case 4:
        case 5:
            return package == 2;
        default:
            return false;
    }
}

std::string GroupThousands(long long value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits left are a multiple of three: in 12345 that is i = 2, with
        // 3 left. The test i > 0 keeps "123" from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

}  // namespace nv::setup
