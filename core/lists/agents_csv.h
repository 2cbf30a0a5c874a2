#pragma once
// The agents list as a CSV text, the interchange file of the agent manager: the header line
// "Address,Name,Port,Timeout,Password", then one line per agent with the address as it is, the item name
// and the password in double quotes and the port and time-out (milliseconds) as decimal numbers.
// A double quote inside a quoted value is written twice and read back as one, and an address that would
// not read back as it is (a comma or quote in it, blanks at an end) is quoted too, so every file this
// writes reads back whole, and other CSV readers see the same fields.
#include <string>
#include <vector>

#include "core/lists/agent_list.h"

namespace nv {

constexpr char kAgentsCsvHeader[] = "Address,Name,Port,Timeout,Password";

// The whole file text of list, lines ending in CR LF.
std::string AgentsCsvText(const TOxaList& list);

// Takes the first field off the front of line: it runs to the first comma that is not inside a quoted
// part (a double quote opens a part that runs to the next one). The field and its comma are removed from
// line; a field that begins and ends with a double quote loses them, and "" inside it becomes ".
std::string ExtractCsvField(std::string& line);

// One line of an import after the header: the agent it describes, or the error that skips it.
struct TAgentsCsvLine {
    int LineNo = 0;     // in the file, the header being line 1
    std::string Error;  // "Error: Empty \"Address\" field in line <n>" ...; empty when Rec holds the agent
    TOXARec Rec;        // address, name, port, time-out and password; everything else empty
};

struct TAgentsCsvFile {
    bool HeaderOk = false;  // false: "Wrong file format", nothing to import
    std::vector<TAgentsCsvLine> Lines;
};

// Reads a CSV text as the import does; never throws.
TAgentsCsvFile ParseAgentsCsv(const std::string& text);

}  // namespace nv
