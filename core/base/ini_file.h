#pragma once
// INI-style settings files as the system's programs share them: sections in brackets and key=value
// lines. Section and key names ignore case, the first occurrence of a name wins, values are edited in
// place, and every line this program does not touch (other programs' sections and keys, comments,
// blank lines) is written back as it was. Changes are kept in memory until UpdateFile, which writes a
// temporary file in the same folder, flushes it to disk and renames it over the old one.
#include <sys/types.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nv {

class TIniFile {
public:
    // What a file that exists but cannot be read (no permission, a folder, FIFO or device in its place,
    // more bytes than any settings file holds), or that holds bytes no settings file holds (NUL and the
    // other control characters but tab, CR and LF), does.
    enum class TUnreadable {
        Raise,    // the constructor raises EInOutError with the reason
        AsEmpty,  // it reads as empty, and UpdateFile raises that reason instead of writing over it
        Keep      // it reads as empty, and UpdateFile leaves it as it is (the reason is in ReadError)
    };
    // Reads the file when it exists; a missing file reads as empty.
    explicit TIniFile(std::string fileName, TUnreadable unreadable = TUnreadable::Raise);
    // The text parsed as if read from fileName (which UpdateFile would write); nothing is read from disk.
    static TIniFile FromText(std::string fileName, const std::string& text);

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // A missing value or one that is not a decimal integer (in the 32-bit range) gives def.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    // Integer read; true when not 0.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    // A decimal number with "." as separator; anything else gives def.
    double ReadFloat(const std::string& section, const std::string& key, double def) const;

    // Values cannot hold line breaks in this format: CR and LF are dropped from the written text.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    void WriteFloat(const std::string& section, const std::string& key, double value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    // Section names in file order, each name once (the spelling of its first occurrence).
    std::vector<std::string> ReadSections() const;
    // Key names of the section's first occurrence, each once, in file order.
    std::vector<std::string> ReadSection(const std::string& section) const;
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

    // Mode given to the file on every write (for files that hold passwords: 0600). Without one an existing
    // file keeps its mode and a new file gets 0644.
    void SetFileMode(mode_t mode) { mode_ = mode; }
    bool Modified() const { return modified_; }
    // Writes the file (temporary file + fsync + rename) when something changed or it does not exist yet.
    // Raises EInOutError with the system's reason on failure; the old file is then left as it was.
    // A file read as empty because it could not be read is never written over (TUnreadable::Keep: nor
    // is anything raised).
    void UpdateFile();
    // Why the file could not be read (TUnreadable::AsEmpty, Keep); empty when it was read or is missing.
    const std::string& ReadError() const { return readError_; }
    // The whole text as it would be written.
    std::string Text() const;

private:
    enum class LineKind { Other, Section, Key };
    struct Line {
        LineKind kind = LineKind::Other;
        std::string raw;   // the line as read or written, without its line break
        std::string name;  // section or key name, trimmed
        std::string value; // key value, trimmed
    };
    // Index of the first line of the first occurrence of the section (its header), or npos.
    size_t FindSection(const std::string& section) const;
    // [begin, end) line range of the body of the section whose header is at index header.
    size_t SectionEnd(size_t header) const;
    size_t FindKey(const std::string& section, const std::string& key) const;
    void Parse(const std::string& text);
    // Rebuilds the two lookup tables below after lines were added or removed.
    void Reindex();

    // Lookups by name without a scan of every line (a read of every key of a large file would otherwise
    // take time in the square of its size): section name folded to lower case -> the header line of its
    // first occurrence; folded section and key -> the line of the key's first occurrence in that section.
    std::unordered_map<std::string, size_t> sectionIndex_;
    std::unordered_map<std::string, size_t> keyIndex_;

    std::string fileName_;
    std::vector<Line> lines_;
    std::string eol_ = "\n";
    std::optional<mode_t> mode_;
    bool existed_ = false;
    bool modified_ = false;
    std::string readError_;
    bool keepUnreadable_ = false;
};

}  // namespace nv
