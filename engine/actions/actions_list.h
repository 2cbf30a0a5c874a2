#pragma once
// All action profiles of the monitor and their file, actions.lst: the current version 7 and the
// older versions 3 to 6 (3 and 4 are converted to version 7 on load, with a backup copy offered).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/files/damaged_list_file.h"
#include "core/files/list_keys.h"
#include "engine/actions/actions_profile.h"

namespace nv {

class TActionsList {
public:
    TActionsList() = default;
    TActionsList(const TActionsList&) = delete;
    TActionsList& operator=(const TActionsList&) = delete;
    ~TActionsList() { Clear(); }

    std::vector<std::unique_ptr<TActionsProfile>> Profiles;
    int32_t LastId = 0;  // the highest id given out

    int Count() const { return static_cast<int>(Profiles.size()); }
    TActionsProfile* Item(int index) const { return Profiles.at(static_cast<size_t>(index)).get(); }
    int IndexOfName(const std::string& name) const;  // ignoring case; -1 when none
    int IndexOfID(int32_t id) const;                 // -1 when none

    // Appends the profile and takes it over (moved from only on success). Refused with -1 when the
    // name is taken or, keeping ids, the id is taken. Keeping ids, LastId rises to the profile's id;
    // otherwise the profile gets LastId + 1 (NextFreeId: the lowest free id once LastId is at the top of
    // its range). Returns the new position.
    int Add(std::unique_ptr<TActionsProfile>&& profile, bool keepId);
    // A new empty profile with a new id, as Add gives it; -1 when the name is taken.
    int AddNew(const std::string& name);
    void Delete(int index);
    void Clear();  // from the last profile to the first
    void SortByName();
    // The names in list order; with scheduledOnly, only the profiles with scheduled actions.
    void GetNames(std::vector<std::string>& names, bool scheduledOnly) const;

    // Writes the whole list as version 7 (temporary file and rename, mode 0600: actions keep passwords).
    void SaveActionsFile(const std::string& fileName) const;
    // Reads the file into the list; a file read in part gives the profiles read before the damage, a
    // file that gives none leaves the list as it was. Profiles the count announces that the file does
    // not give raise; a count below the profiles held or bytes after them are read without an error and
    // noted (ReadInPartNote). Files of version 3 or 4 are then converted: a backup copy is offered (asked
    // when interactive, else made silently) and the list is written back as version 7; when the copy
    // cannot be made the profiles are used unconverted, the file left as it is and noted so
    // (UnconvertedNote). Their mail actions get the id of the first mail template (MailsList), or 0
    // when there is none.
    void LoadActionsFile(const std::string& fileName, bool interactive);
    // The reading part of LoadActionsFile, without the conversion; returns the version read.
    uint16_t LoadFromStream(TFileStreamEx& stream);
    // The same, saying what was read: the profiles held against the header, and whether the file was
    // read whole (false: a profile repeating a name or id was dropped, a count below the profiles held,
    // bytes after them), and the profiles the list took.
    uint16_t LoadFromStream(TFileStreamEx& stream, TListFrame& frame, bool& whole, int& kept);
};

// Orders profiles by name, ignoring ASCII case.
int CompareProfileNames(const TActionsProfile& a, const TActionsProfile& b);

// The monitor's profiles; created by start-up, which loads "actions.lst" from the program folder.
extern TActionsList* ActionsList;

}  // namespace nv
