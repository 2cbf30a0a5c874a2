#pragma once
// The checksum of a whole file in the register form of core/base/crc.h, read in small blocks so a large
// file never sits in memory. The file-checksum test, its editor and the text import share it.
#include <cstdint>
#include <functional>
#include <string>

namespace nv {

// Told the file size once (position 0) and then the position after every block; may be empty.
using TCrcProgress = std::function<void(int64_t position, int64_t size)>;
// Asked before every block; true ends the read (the program or the dialog is stopping). May be empty.
using TCrcStopped = std::function<bool()>;

// The CRC register after every byte of the file, without final inversion, as a 64-bit value whose
// high half is 0 (an empty file gives 0xFFFFFFFF). Throws EInOutError when the file cannot be
// opened or read or when stopped says so, ENotRegularFile at once, unread, for a name that leads to a
// FIFO, device, socket or folder. A file that grows while it is read is read as far as it was long
// when opened.
int64_t FileCrc32(const std::string& fileName, const TCrcProgress& progress = {}, const TCrcStopped& stopped = {});

}  // namespace nv
