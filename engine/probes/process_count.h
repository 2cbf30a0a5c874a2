#pragma once
// How many processes of a program run on a computer, read from /proc.
#include <string>

namespace nv {

// The processes whose program name is name: the file name of their first argument or their kernel name
// (which the kernel cuts to 15 characters). computer empty, ".", "localhost" or this computer's host name
// means here; other computers cannot be counted from here and give -1, as does an empty name or an
// unreadable /proc. user and password are for other computers and unused here.
int CountProcesses(const std::string& computer, const std::string& name, const std::string& user,
                   const std::string& password);

}  // namespace nv
