#pragma once
// Cancel in a profile-list editor reads the list file back whole. Without a file (nothing saved yet),
// or when the file cannot be read, the list goes back to what it held when the editor opened: never a
// part of the file, never the changes being cancelled. A read error is still thrown for the editor to
// show.
#include <string>
#include <vector>

#include "core/base/atomic_file.h"

namespace nv::dialogs {

// restoreOpened(list) fills an empty list with the entries kept at opening.
template <class TList, class TRestore>
void ReloadOrRestore(TList& list, const std::string& fileName, TRestore restoreOpened) {
    const auto restore = [&] {
        TList opened;
        restoreOpened(opened);
        list.Swap(opened);
    };
    if (!FileExists(fileName)) {
        restore();
        return;
    }
    TList read;
    try {
        read.LoadFromFile(fileName);
    } catch (...) {
        restore();
        throw;
    }
    list.Swap(read);
}

}  // namespace nv::dialogs
