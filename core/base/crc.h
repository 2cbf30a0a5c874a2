#pragma once
// CRC-32 of the reflected IEEE 802.3 polynomial, kept in register form: the stored value is the
// bitwise complement of the usual CRC-32 of the same bytes ("abc" gives 0xCADBBE3D). The file
// integrity and page change checks store and compare values in this form.
#include <cstddef>
#include <cstdint>
#include <string>

namespace nv {

void CrcInit(uint32_t& crc);
void CrcUpdate(uint8_t byte, uint32_t& crc);
// The same as CrcUpdate for every byte of the buffer in order, several bytes per step.
void CrcUpdateBuffer(const void* data, size_t size, uint32_t& crc);
uint32_t CrcOfString(const std::string& text);

namespace detail {
// The table-driven path alone, which CrcUpdateBuffer falls back to on processors without carry-less
// multiplication; open to the tests so both paths are checked on any machine.
void CrcUpdateBufferTables(const void* data, size_t size, uint32_t& crc);
}  // namespace detail

}  // namespace nv
