#pragma once
// Local drives. A drive is a mount path: a Drive value that starts with "/" is that path; a letter is
// looked up in the [Drives] section of norvan.ini (letter=mount path), and C stands for "/" when the
// file has no [Drives] section.
#include <cstdint>
#include <map>
#include <string>

namespace nv {

// The mount path of a Drive value (its first letter, or the path itself); empty when the letter has none.
std::string DriveMountPath(const std::string& drive);
// Letter -> mount path of every mapped drive, A to Z.
std::map<char, std::string> DriveLetters();
// The drive a new test starts with: C when it is mapped (it is without a [Drives] section), else the
// first mapped letter, else C.
char DefaultDriveLetter();

// Free bytes of the drive's file system (all free blocks, those kept for root included) / 1024, in 64
// bits so large file systems are not cut; -1 when the drive has no path or the system call fails, with
// the reason in *why when given.
int64_t DriveFreeKb(const std::string& drive, std::string* why = nullptr);

// One line per mapped drive, A to Z: "X:\", then with type a tab and the padded type ("NO_ROOT_DIR",
// "REMOVABLE", "FIXED    ", "REMOTE   ", "CDROM    ", "RAMDISK  "), then for drives that are neither
// unknown nor removable a tab and the file system (with fileSystem) and a tab and the label in brackets
// (with label); lines end in CR LF but the last.
std::string DrivesInfoText(bool withType, bool withFileSystem, bool withLabel);

// The drive type of a mount path as DrivesInfoText names it (without padding).
std::string DriveTypeName(const std::string& mountPath);

}  // namespace nv
