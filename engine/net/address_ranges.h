#pragma once
// Dotted-quad parsing and counting used for the address ranges of Ping and TCP tests, and the address
// lists (single addresses and "from-to" ranges separated by commas) that say from where a remote agent
// accepts management and program updates.
#include <cstdint>
#include <string>

namespace nv {

// True when text (trimmed, first 20 characters) is four whole numbers 0..255 joined by three dots.
// A..D receive the parts even when the answer is false.
bool ParseIpAddress(const std::string& text, uint16_t& A, uint16_t& B, uint16_t& C, uint16_t& D);

// The next address of a range; an octet that wraps restarts at 1, not 0 (10.0.0.255 -> 10.0.1.1).
void IncIpAddress(uint16_t& A, uint16_t& B, uint16_t& C, uint16_t& D);

// The dotted form an agent's address lists accept: exactly four decimal parts 0..255, nothing else around
// them. The broadcast address 255.255.255.255 is refused, as the agent's own parser cannot tell it from
// its failure value. address is in network byte order.
bool ParseAgentAddress(const std::string& text, uint32_t& address);

// Takes the next entry off the front of list (a list reduced to digits, '.', ',' and '-'): the characters
// up to the first digit are skipped; the first address runs to the next ',' or '-'; a '-' that is not the
// last character starts the second address, which runs to the next ',' or '-'. The entry and the separator
// after it are removed. from and to (network byte order) are 0 when there is no entry or no second address.
// A rejected address sets error to "Invalid IP address (<text>) specified" (from stays 0 for the first,
// to for the second). False when no entry was left.
bool NextAddressRange(std::string& list, uint32_t& from, uint32_t& to, std::string& error);

// True when address (network byte order) equals an entry of list or lies in one of its ranges (ends
// included, in either order). Blanks and any other characters are dropped before the scan; when the scan
// found no fault, the first character of list that is not a blank, ',', '-', '.' or a digit gives
// "Illegal character (<c>) specified". error is empty when the list has no fault (an empty list has none).
bool IsAddressInList(uint32_t address, const std::string& list, std::string& error);

}  // namespace nv
