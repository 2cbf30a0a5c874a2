#include "core/settings/recent_list.h"

#include <algorithm>

#include "core/base/ini_file.h"

namespace nv {

TRecentList::TRecentList(std::string settingsFileName) : fileName_(std::move(settingsFileName)) {
    if (!fileName_.empty()) Load();
}

std::string TRecentList::GetFile(int i) const {
    return i >= 1 && i <= Count() ? entries_[static_cast<size_t>(i - 1)].File : std::string();
}

int TRecentList::FolderOf(const std::string& fileName) const {
    for (const TEntry& e : entries_)
        if (e.File == fileName) return e.Folder;
    return -1;
}

void TRecentList::Add(const std::string& fullName, int folderId) {
    if (fullName.empty()) return;
    // Entries hold the name cut to its stored length; a long name is looked for in that form, so adding it
    // again moves its entry instead of adding a second one.
    const std::string fileName = fullName.substr(0, kMaxFileName);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const TEntry& e) { return e.File == fileName; });
    if (it != entries_.end()) {
        // Known name: it moves to the front, the entries before it move down one place.
        TEntry e = *it;
        e.Folder = folderId;
        entries_.erase(it);
        entries_.insert(entries_.begin(), std::move(e));
        return;
    }
    entries_.insert(entries_.begin(), TEntry{fileName, folderId});
    if (entries_.size() > static_cast<size_t>(kMaxEntries)) entries_.pop_back();
}

int StoredRecentCount(const TIniFile& ini, const std::string& section, int most) {
    const int keys = static_cast<int>(std::min<size_t>(ini.ReadSection(section).size(), static_cast<size_t>(most)));
    return std::clamp(ini.ReadInteger(section, "Count", 0), 0, std::max(std::min(most, keys), 0));
}

void TRecentList::Load() {
    entries_.clear();
    // A settings file that cannot be read gives an empty list; the start-up reports the file itself.
    const TIniFile ini(fileName_, TIniFile::TUnreadable::AsEmpty);
    // The monitor's list has ten places, and a Count past the stored files keeps its empty places.
    const int count = std::clamp(ini.ReadInteger(section_, "Count", 0), 0, kMaxEntries);
    for (int n = 1; n <= count; ++n) {
        TEntry e;
        e.File = ini.ReadString(section_, "File" + std::to_string(n), "").substr(0, kMaxFileName);
        e.Folder = ini.ReadInteger(section_, "Folder" + std::to_string(n), -1);
        entries_.push_back(std::move(e));
    }
}

void TRecentList::Save() const {
    TIniFile ini(fileName_);
    ini.SetFileMode(0600);  // the settings file also holds the encrypted passwords
    ini.WriteInteger(section_, "Count", Count());
    for (int n = 1; n <= Count(); ++n) {
        ini.WriteString(section_, "File" + std::to_string(n), entries_[static_cast<size_t>(n - 1)].File);
        ini.WriteInteger(section_, "Folder" + std::to_string(n), entries_[static_cast<size_t>(n - 1)].Folder);
    }
    ini.UpdateFile();
}

}  // namespace nv
