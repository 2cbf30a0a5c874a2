#include "core/lists/user_variables_list.h"

#include <mutex>

#include "core/files/keyed_string_bound.h"
#include "core/files/list_keys.h"
#include "core/base/strings.h"

namespace nv {

TUDVList UDVList;

namespace {
static_assert(sizeof(kUdvListKey) - 1 == 86);

const std::shared_ptr<const TUDVPairs>& EmptyPairs() {
    static const auto empty = std::make_shared<const TUDVPairs>();
    return empty;
}

}  // namespace

int TUDVPairs::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < Names.size(); ++i)
        if (SameNameIgnoringAsciiCase(Names[i], name)) return static_cast<int>(i);
    return -1;
}

const TListFileFormat& TUDVList::FileFormat() {
    static const TListFileFormat format = [] {
        TListFileFormat f;
        f.signature = "YqNvUdv";
        f.currentVersion = 5;
        f.lowestVersion = 5;
        f.lastIdFromVersion = 0;
        f.key = kUdvListKey;
        f.wrongSignatureText = "File is corrupt, or is not a UDV file";
        f.tooFewRecordsText = "Cannot read UDV list. File may be corrupt";
        return f;
    }();
    return format;
}

std::shared_ptr<const TUDVPairs> TUDVList::Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pairs_ ? pairs_ : EmptyPairs();
}

void TUDVList::Publish(std::shared_ptr<const TUDVPairs> pairs) {
    std::lock_guard<std::mutex> lock(mutex_);
    pairs_ = std::move(pairs);
}

void TUDVList::Clear() { Publish(EmptyPairs()); }

void TUDVList::Assign(TUDVPairs pairs) {
    pairs.Values.resize(pairs.Names.size());
    Publish(std::make_shared<const TUDVPairs>(std::move(pairs)));
}

std::string TUDVList::StoredName(const std::string& name) {
    std::string key = LowerAscii(TrimBlanks(name));
    if (!key.empty() && key.rfind("udv_", 0) != 0) key = "udv_" + key;
    return key;
}

std::string TUDVList::Refusal(const std::string& name, const std::string& value) {
    // The name is stored with "udv_" in front: a name that fits as typed may not fit as stored, and one
    // that did not fit would make every later save of the list fail.
    if (std::string r = KeyedStringRefusal("The variable's name as stored (\"udv_\" and the name)", StoredName(name));
        !r.empty())
        return r;
    return KeyedStringRefusal("The variable's value", value);
}

void TUDVList::SetValue(const std::string& name, const std::string& value) {
    const std::string key = StoredName(name);
    if (key.empty()) return;
    // Writers are the main thread and the remote control: the copy and the swap happen under the lock so
    // two writers never lose each other's change.
    std::lock_guard<std::mutex> lock(mutex_);
    auto next = std::make_shared<TUDVPairs>(pairs_ ? *pairs_ : TUDVPairs{});
    const int i = next->IndexOf(key);
    if (i >= 0) {
        next->Values[static_cast<size_t>(i)] = value;
    } else {
        next->Names.push_back(key);
        next->Values.push_back(value);
    }
    pairs_ = std::move(next);
}

void TUDVList::LoadFromFile(const std::string& fileName) {
    TFileStreamEx s(fileName, TFileStreamEx::fmOpenRead);
    TListFrame frame;
    int kept = 0;
    LoadListFile(
        fileName, [&] { return LoadFromStream(s, frame, kept); },
        [&] { return frame.ReadInPart(kept, s.Size()); }, [&] { return kept; });
}

void TUDVList::SaveToFile(const std::string& fileName) const {
    TListFileSave save(fileName);
    TFileStreamEx s(fileName, TFileStreamEx::fmCreate);
    const int written = SaveToStream(s);
    s.Commit();
    save.Saved(written);
}

void TUDVList::LoadFromStream(TFileStreamEx& s) {
    TListFrame frame;
    int kept = 0;
    LoadFromStream(s, frame, kept);
}

bool TUDVList::LoadFromStream(TFileStreamEx& s, TListFrame& frame, int& kept) {
    const std::string oldKey = s.key;
    auto next = std::make_shared<TUDVPairs>();
    // The variables read before a fault replace the list, as every list keeps the records read before
    // the damage; a file that gives none (not a variables file at all) leaves the list as it was.
    const auto publishRead = [&] {
        s.key = oldKey;
        kept = static_cast<int>(next->Names.size());
        if (kept > 0) Publish(std::move(next));
    };
    try {
        const TListFileFormat& format = FileFormat();
        int32_t count = 0;
        ReadListFrameHeader(s, format, count, nullptr);
        s.key = format.key;
        const bool agrees = frame.Read(s, count, true, [&] {
            std::string name = TrimBlanks(s.ReadString());
            std::string value = s.ReadString();
            if (name.empty()) {
                frame.Blank();
                return true;
            }
            next->Names.push_back(std::move(name));
            next->Values.push_back(std::move(value));
            return true;
        });
        // Only variables the count announces and the file does not give fail the load; a count below
        // those held, bytes after them or a count below 0 are read without an error, and the load's note
        // says what was read.
        if (frame.Missing()) throw EInOutError(format.tooFewRecordsText);
        s.key = oldKey;
        kept = static_cast<int>(next->Names.size());
        Publish(std::move(next));
        return agrees;
    } catch (...) {
        publishRead();
        throw;
    }
}

int TUDVList::SaveToStream(TFileStreamEx& s) const {
    const std::shared_ptr<const TUDVPairs> pairs = Snapshot();
    const std::string oldKey = s.key;
    try {
        const TListFileFormat& format = FileFormat();
        WriteListFrameHeader(s, format, static_cast<int32_t>(pairs->Names.size()), 0);
        s.key = format.key;
        for (size_t i = 0; i < pairs->Names.size(); ++i) {
            s.WriteString(pairs->Names[i]);
            s.WriteString(pairs->Values[i]);
        }
        s.key = oldKey;
    } catch (...) {
        s.key = oldKey;
        throw;
    }
    return static_cast<int>(pairs->Names.size());
}

void TUDVList::ExpandVariables(TMacroText& text) const {
    std::shared_ptr<const TUDVPairs> pairs;  // taken at the first reference
    text.Scan(
        [](std::string_view s, size_t from, size_t& length) {
            const size_t open = s.find("%udv_", from);
            if (open == std::string_view::npos) return std::string_view::npos;
            const size_t close = s.find('%', open + 1);
            if (close == std::string_view::npos) return std::string_view::npos;  // unterminated: rest stays
            length = close - open + 1;
            return open;
        },
        [&](std::string_view matched, TMacroText& out) {
            if (!pairs) pairs = Snapshot();
            const int i = pairs->IndexOf(std::string(matched.substr(1, matched.size() - 2)));
            if (i < 0) return false;
            out.AppendValue(pairs->Values[static_cast<size_t>(i)], TMacroSource::Operator);
            return true;
        });
}

std::string TUDVList::ExpandVariables(const std::string& text, TMacroQuoting quoting) const {
    if (text.find("%udv_") == std::string::npos) return text;
    TMacroText t(text, quoting);
    ExpandVariables(t);
    return t.Str();
}

}  // namespace nv
