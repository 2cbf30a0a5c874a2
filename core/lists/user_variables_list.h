#pragma once
// User-defined variables: named texts that alert texts, commands, queries and expressions refer to as
// "%udv_name%", kept in udvmacro.lst. Test threads expand variables while the main thread or the remote
// control change them, so the pairs are an immutable snapshot: every change builds a new one and swaps
// it in, and a reader works on the snapshot it took, never on a value being changed.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/files/list_file_stream.h"
#include "core/text/macro_text.h"
#include "core/lists/profile_list.h"

namespace nv {

struct TUDVPairs {
    std::vector<std::string> Names;
    std::vector<std::string> Values;  // same index as the name
    // Index of the first name equal to name ignoring ASCII case; -1 when none.
    int IndexOf(const std::string& name) const;
};

class TUDVList {
public:
    TUDVList() = default;
    TUDVList(const TUDVList&) = delete;
    TUDVList& operator=(const TUDVList&) = delete;

    // The frame of udvmacro.lst: signature, version 5 only, count, no last id, the list's key.
    static const TListFileFormat& FileFormat();

    // The pairs as they are now; the snapshot never changes after it was taken. Any thread.
    std::shared_ptr<const TUDVPairs> Snapshot() const;
    int Count() const { return static_cast<int>(Snapshot()->Names.size()); }

    void Clear();
    // Replaces all pairs at once (the variables editor).
    void Assign(TUDVPairs pairs);
    // The name as the list stores it: trimmed of blanks and lower-cased, "udv_" put in front unless it
    // starts with it; empty for an empty name. What must fit the list file is this, not the name as typed.
    static std::string StoredName(const std::string& name);
    // Empty when the list file can hold the variable, its name as stored and its value; else why not, as
    // a text that is too long is refused where it is typed or brought (KeyedStringRefusal).
    static std::string Refusal(const std::string& name, const std::string& value);
    // An empty name does nothing; an existing variable of StoredName(name) (ignoring case) gets the value,
    // otherwise the pair is appended.
    void SetValue(const std::string& name, const std::string& value);

    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;
    // A load builds the new pairs aside; they replace the live ones when the load raised nothing, and
    // when variables the count announces were missing but at least one was read (then the load raises
    // after them).
    void LoadFromStream(TFileStreamEx& stream);
    // The same, saying what was read: the frame held against the header and the variables kept.
    // Returns whether the file was read whole (false: a count below the variables held, bytes after
    // them, a count below 0), or raises.
    bool LoadFromStream(TFileStreamEx& stream, TListFrame& frame, int& kept);
    // Returns the number of variables written (the list may change meanwhile in another thread).
    int SaveToStream(TFileStreamEx& stream) const;

    // "%udv_name%" references (opener in exact case, name ignoring case) replaced by their values from
    // one snapshot; unknown and unterminated references stay; inserted values are not scanned again.
    std::string ExpandVariables(const std::string& text, TMacroQuoting quoting = TMacroQuoting::None) const;
    void ExpandVariables(TMacroText& text) const;

private:
    void Publish(std::shared_ptr<const TUDVPairs> pairs);
    mutable std::mutex mutex_;
    std::shared_ptr<const TUDVPairs> pairs_;
};

// The program's variables.
extern TUDVList UDVList;

}  // namespace nv
