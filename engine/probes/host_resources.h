#pragma once
// Reads of another computer's HOST-RESOURCES-MIB over SNMP (Net-SNMP's single-session API): the process
// names and the processor loads. With a user the request is SNMPv3 (authentication with the password,
// SHA), else SNMPv2c with the community "public". "host:port" names another port than 161.
#include <string>
#include <vector>

#include "platform/snmp_value.h"

namespace nv {

// Every value of the table column under columnOid (numeric, dotted), in row order. False when the agent
// cannot be reached or answers with an error before the column ends.
bool SnmpWalkColumn(const std::string& host, const std::string& user, const std::string& password,
                    const std::string& columnOid, std::vector<TSnmpValue>& values);

// hrSWRunName of every running program; false when the walk fails.
bool RemoteProcessList(const std::string& host, const std::string& user, const std::string& password,
                       std::vector<std::string>& names);
// hrProcessorLoad of every processor (percent over the last minute); false when the walk fails.
bool RemoteProcessorLoads(const std::string& host, const std::string& user, const std::string& password,
                          std::vector<double>& loads);

}  // namespace nv
