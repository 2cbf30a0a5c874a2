#include "engine/actions/actions_list.h"

#include <algorithm>

#include "core/base/exceptions.h"
#include "core/base/next_id.h"
#include "core/files/damaged_list_file.h"
#include "core/lists/mail_list.h"
#include "core/lists/profile_list.h"
#include "engine/actions/actions_legacy.h"

namespace nv {

static_assert(sizeof(kActionsListKey) == 57 + 1);

TActionsList* ActionsList = nullptr;

namespace {
constexpr uint16_t kLowestVersion = 3;
constexpr uint16_t kLastLegacyVersion = 4;
constexpr uint16_t kFirstVersionWithLastId = 7;

int32_t FirstMailTemplateId() { return MailsList && MailsList->Count() > 0 ? MailsList->Item(0)->ID : 0; }

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

int CompareProfileNames(const TActionsProfile& a, const TActionsProfile& b) {
    const size_t n = std::min(a.Name.size(), b.Name.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(FoldAscii(a.Name[i]));
        const auto y = static_cast<unsigned char>(FoldAscii(b.Name[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.Name.size() == b.Name.size()) return 0;
    return a.Name.size() < b.Name.size() ? -1 : 1;
}

int TActionsList::IndexOfName(const std::string& name) const {
    for (size_t i = 0; i < Profiles.size(); ++i)
        if (SameNameIgnoringAsciiCase(Profiles[i]->Name, name)) return static_cast<int>(i);
    return -1;
}

int TActionsList::IndexOfID(int32_t id) const {
    for (size_t i = 0; i < Profiles.size(); ++i)
        if (Profiles[i]->Id == id) return static_cast<int>(i);
    return -1;
}

int TActionsList::Add(std::unique_ptr<TActionsProfile>&& profile, bool keepId) {
    if (IndexOfName(profile->Name) >= 0) return -1;
    if (keepId && IndexOfID(profile->Id) >= 0) return -1;
    if (keepId) {
        if (profile->Id > LastId) LastId = profile->Id;
    } else {
        profile->Id = NextFreeId(LastId, [this](int32_t id) { return IndexOfID(id) >= 0; });
    }
    Profiles.push_back(std::move(profile));
    return Count() - 1;
}

int TActionsList::AddNew(const std::string& name) {
    auto profile = std::make_unique<TActionsProfile>();
    profile->Name = name;
    return Add(std::move(profile), false);
}

void TActionsList::Delete(int index) {
    Profiles.at(static_cast<size_t>(index));  // an index out of range throws instead of erasing past the end
    Profiles.erase(Profiles.begin() + index);
}

void TActionsList::Clear() {
    while (!Profiles.empty()) Profiles.pop_back();
}

void TActionsList::SortByName() {
    std::stable_sort(Profiles.begin(), Profiles.end(),
                     [](const auto& a, const auto& b) { return CompareProfileNames(*a, *b) < 0; });
}

void TActionsList::GetNames(std::vector<std::string>& names, bool scheduledOnly) const {
    names.clear();
    for (const auto& p : Profiles)
        if (!scheduledOnly || HasScheduledActions(*p)) names.push_back(p->Name);
}

void TActionsList::SaveActionsFile(const std::string& fileName) const {
    TListFileSave save(fileName);
    TFileStreamEx s(fileName, TFileStreamEx::fmCreate, 0600, true);
    s.WriteWord(kActionsFileVersion);
    s.WriteWord(static_cast<uint16_t>(Count()));
    s.WriteInt32(LastId);
    s.key = kActionsListKey;
    for (const auto& p : Profiles) p->SaveToStream(s);
    s.Commit();
    save.Saved(Count());
}

uint16_t TActionsList::LoadFromStream(TFileStreamEx& s) {
    TListFrame frame;
    bool whole = true;
    int kept = 0;
    return LoadFromStream(s, frame, whole, kept);
}

uint16_t TActionsList::LoadFromStream(TFileStreamEx& s, TListFrame& frame, bool& whole, int& kept) {
    const std::string key = s.key;
    s.key = kActionsListKey;
    struct RestoreKey {
        TFileStreamEx& s;
        std::string key;
        ~RestoreKey() { s.key = key; }
    } restore{s, key};

    if (s.AtEnd()) throw EInOutError("Cannot read alert profiles. File may be corrupted");
    const uint16_t version = s.ReadWord();
    if (version < kLowestVersion || version > kActionsFileVersion) throw EInOutError("Unknown file version");
    const uint16_t count = s.ReadWord();

    TActionsList loaded;
    loaded.LastId = LastId;  // clearing the list does not give its ids out again
    // The profiles read before a fault replace the list, as every list keeps the records read before the
    // damage; a file that gives none leaves the list as it was.
    const auto takeLoaded = [&] {
        kept = loaded.Count();
        Profiles.swap(loaded.Profiles);
        LastId = loaded.LastId;
    };
    whole = true;
    kept = 0;
    try {
        if (version <= kLastLegacyVersion) {
            s.key.clear();  // the oldest files keep their strings unscrambled
            ReadLegacyActionProfiles(s, loaded, FirstMailTemplateId());
        } else {
            if (version >= kFirstVersionWithLastId) loaded.LastId = s.ReadInt32();
            const bool agrees = frame.Read(s, count, true, [&] {
                auto profile = std::make_unique<TActionsProfile>();
                profile->LoadFromStream(s);
                // A repeated name or id is dropped: the file was repaired, not read whole.
                if (loaded.Add(std::move(profile), true) < 0) {
                    whole = false;
                    frame.Repeated();
                }
                return true;
            });
            // A file that ends before the profiles it announces is cut short, as a profile cut inside is.
            // A count below the profiles held, or bytes after them, read the counted profiles without an
            // error; the load's note says what was read.
            if (frame.Missing()) throw EStreamUnexpectedEnd("Unexpected end of file.");
            if (!agrees) whole = false;
        }
    } catch (...) {
        if (loaded.Count() > 0) takeLoaded();
        throw;
    }
    takeLoaded();
    return version;
}

void TActionsList::LoadActionsFile(const std::string& fileName, bool interactive) {
    TFileStreamEx s(fileName, TFileStreamEx::fmOpenRead);
    uint16_t version = 0;
    TListFrame frame;
    int kept = 0;
    LoadListFile(
        fileName,
        [&] {
            bool whole = true;
            version = LoadFromStream(s, frame, whole, kept);
            return whole;
        },
        [&] { return frame.ReadInPart(kept, s.Size()); }, [&] { return kept; });
    if (version <= kLastLegacyVersion) {
        if (const std::string why = BackupCopyRefusal(fileName, ".~ls", interactive); !why.empty()) {
            // Not converted: the profiles read stay in use, the file as it is, and whoever saves over it
            // next keeps its bytes beside it first.
            NoteListUnconverted(fileName, Count(), why);
            return;
        }
        SaveActionsFile(fileName);
    }
}

}  // namespace nv
