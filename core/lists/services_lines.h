#pragma once
// The lines of services.lst, the port list beside the program: the port number and protocol before
// the first blank ("80/tcp"), the service name and aliases, and from character position 35 on the
// description. Leading blanks are allowed.
#include <string>
#include <vector>

namespace nv {

// The text before the slash as a port number; false when it is none.
bool ServicesLinePort(const std::string& line, int& port);

// The line's port, whether its protocol is TCP, and its names (the rest after the first blank).
struct TServicesLine {
    int Port = 0;
    bool PortValid = false;
    bool IsTcp = false;
    std::string Name;
};
TServicesLine ParseServicesLine(const std::string& line);

// The three shown columns: port/protocol, names up to the description's position, description.
struct TServicesColumns {
    std::string PortText;
    std::string Names;
    std::string Description;
};
TServicesColumns ServicesLineColumns(const std::string& line);

// The lines of services.lst made from the system's services file (/etc/services): per service line
// "<port>/<protocol>", blanks to the eleventh character, the service name and as many aliases as end
// before the description's position, then from character position 35 the line's comment with its blanks
// reduced to one. The service name is always kept whole; when it alone reaches the description's
// position the description is left out. Lines without a name and a numeric port are passed over.
std::vector<std::string> ServicesListFromSystem(const std::string& servicesText);
// Those lines as the file holds them: each ended by a line feed.
std::string ServicesListText(const std::vector<std::string>& lines);
// Where the system keeps its services file.
extern const char* const kSystemServicesFile;

// The first line of that port; -1 when none. Lines without a number before the slash are passed over.
int IndexOfServicesPort(const std::vector<std::string>& lines, int port);

}  // namespace nv
