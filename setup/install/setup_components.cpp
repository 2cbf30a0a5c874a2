#include "setup/install/setup_components.h"

namespace nv::setup {

const std::array<TSetupComponent, kComponentCount> ComponentTable = {{
    {"Norvane & NVL Manager", 3236, true,
     "The monitor Norvane, which runs the tests of your hosts, services and resources, keeps their statistics "
     "and starts alert actions, together with NVL Manager, which prepares and merges test lists."},
    {"Quillet", 1329, true,
     "The log analyzer: loads the monitor's logs, shows each test's statistics and charts and writes HTML "
     "reports."},
    {"OXA for Windows", 1023, false,
     "The remote monitoring agent for Windows computers, installed from the distribution into OXA-Win. "
     "Copy it to the computers you want to watch through an agent."},
    {"OXA Manager", 808, true,
     "Administers remote monitoring agents: their list, settings, reloads and upgrades, many agents at once."},
    {"NV Telnet Service", 555, true,
     "Lets operators control the monitor from any telnet client: the commands are relayed to its remote "
     "control interface."},
    {"NV Web Service", 765, true, "The web front end of the monitor, for operators who work from a browser."},
    {"Manual (MS Word format)", 1442, true,
     "The printable manual. The help pages are installed in any case."},
}};

const std::array<TSetupPackage, kPackageCount> SetupPackages = {{
    {"Basic", "6 Mb", "Installs Norvane with NVL Manager and the documentation only."},
    {"Standard", "8 Mb", "Installs Norvane with NVL Manager, Quillet and the documentation."},
    {"Complete", "10 Mb", "Installs all components except the remote agent OXA for Windows."},
    {"Custom", "____", "Use this mode to select list of components to install"},
}};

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
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

}  // namespace nv::setup
