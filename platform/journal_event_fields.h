#pragma once
// The event fields of one journal entry, from the entry's "NAME=value" data fields. The values are
// whatever the programs that logged them wrote, so nothing here trusts their form.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event_log_reader.h"

namespace nv {

// The account name of a user id; empty when unknown.
using AccountNameLookup = std::function<std::string(uint32_t uid)>;

// Source, computer, user, type, id and description from the fields (each "NAME=value"; the first of a
// name counts). Type: EVENT_TYPE when it is a number, else audits (_TRANSPORT=audit) 16 with
// "res=failed" in the message and 8 otherwise, else by PRIORITY: 0-3 error (1), 4 warning (2), 5-7 and
// none information (4). Id: EVENT_ID when it is a number, else 0.
void JournalEventFields(const std::vector<std::string_view>& fields, const AccountNameLookup& accountName,
                        EventLogEntry& entry);

// The "s=" and "i=" (hexadecimal) parts of a journal cursor; false when the cursor has no usable "i=".
bool ParseJournalCursor(std::string_view cursor, std::string& seqnumId, uint64_t& sequence);

// The account name of uid from the system's user database; empty when it has none.
std::string SystemAccountName(uint32_t uid);

}  // namespace nv
