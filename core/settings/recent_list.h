#pragma once
// The recently used test-list files of the main window: up to 10, newest first, each with the folder that
// was current when it was last used. Kept in section [RecentList1] of the settings file.
#include <string>
#include <vector>

namespace nv {

class TIniFile;

// The number of entries a recent-files section holds by its "Count" key: no more than most, and no more
// than the keys the section has (a Count past them names nothing to read, and a huge one would have the
// reader spin through it).
int StoredRecentCount(const TIniFile& ini, const std::string& section, int most);

class TRecentList {
public:
    static constexpr int kMaxEntries = 10;
    static constexpr size_t kMaxFileName = 255;

    // Loads at once when a settings-file name is given.
    explicit TRecentList(std::string settingsFileName = "");

    int Count() const { return static_cast<int>(entries_.size()); }
    // File name of entry i, counted from 1; empty outside 1..Count.
    std::string GetFile(int i) const;
    // Folder id of the first entry with exactly this name (case-sensitive); -1 when none.
    int FolderOf(const std::string& fileName) const;
    void Add(const std::string& fileName, int folderId);

    // A settings file that cannot be read loads as an empty list.
    void Load();
    // Writes Count, File<n> and Folder<n>; the file's other sections and keys stay.
    void Save() const;

    const std::string& SettingsFileName() const { return fileName_; }
    const std::string& SectionName() const { return section_; }

private:
    struct TEntry {
        std::string File;
        int Folder = -1;
    };
    std::vector<TEntry> entries_;
    std::string fileName_;
    std::string section_ = "RecentList1";
};

}  // namespace nv
