#pragma once
// Handing a log file, and optionally one test of it, to the log-analysis program tessaly: to a running
// tessaly that this norvan started, else to a new one started for this norvan.
#include <string>
#include <vector>

#include "platform/msgbus.h"

namespace nv {

// The receiver names of tessaly windows begin with this (their main window's caption did).
inline constexpr const char* kQuilletReceiverPrefix = "Qui";

// This norvan's "window handle" in hand-overs: its process id.
uint64_t NorvanHandle();

// The program that analyses logs: the executable "tessaly" in the program folder.
std::string QuilletProgram();
// True when QuilletProgram() is there and executable (the hand-over commands are enabled by it).
bool QuilletAvailable();

// The argv that starts a tessaly bound to this handle; all five words always present.
std::vector<std::string> QuilletArgs(uint64_t handle, const std::string& logFile, const std::string& testName,
                                     const std::string& method);

enum class THandOver { Handed, Started };

// Offers the record to every receiver named kQuilletReceiverPrefix... until one answers
// kCopyDataAccepted; when none does, starts tessaly (a failed start is logged by the program launcher).
THandOver OpenInQuillet(const std::string& logFile, const std::string& testName, const std::string& method,
                        uint64_t handle = NorvanHandle(), const std::vector<std::string>& folders = MsgBusFolders());

}  // namespace nv
