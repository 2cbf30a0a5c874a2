#pragma once
// A program's own settings file (norvan.ini, NVL_Mgr.ini, tessaly.ini, velmora.ini, oxa_mgr.ini, oxa.ini),
// read for the values it holds and again for the changes the program writes back. A file that cannot be
// read (no permission, a folder in its place) or that is no settings file at all (binary bytes) reads as
// empty, so the program runs on its defaults, and UpdateFile leaves it exactly as it is: what this run
// never read is not merged with its defaults and written over it. The first time in a run that a file
// cannot be read, the program says so: the file and the reason, through the prompt (a message box with
// windows, the event log as a service) and on standard error.
#include <string>

#include "core/base/ini_file.h"

namespace nv {

TIniFile ReadProgramIni(const std::string& path);

}  // namespace nv
