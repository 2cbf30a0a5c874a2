/*
 * Converts records of the oldest layout into action profiles. ReadLegacyActionProfiles repeats
 * until the stream ends: ReadRecord takes one flat record field by field, then MakeProfile walks
 * the rows of kLegacyKinds and, for a bit set in the record's bad or good mask, creates an action
 * of that row's kind, lets the row's Fill copy the matching settings into it and hands it to the
 * profile. Row order carries the meaning of the mask bits and read order carries the file layout,
 * so neither can be rearranged.
 */
#include "engine/actions/actions_legacy.h"

#include <array>
#include <string>

#include "engine/actions/actions_list.h"

namespace nv {

namespace {

struct TLegacyPager {
    std::string AccessNumber, Password;
    int32_t BlockSize = 0, Parity = 0;
    std::string PagerId;
};

struct TLegacyBeeper {
    std::string Number, BadMessage, GoodMessage, Termination;
    int32_t Delay = 0;
};

// One record of the oldest layout; fields a short record lacks stay empty or zero.
struct TLegacyRecord {
    std::string Name;
    // Masks tested bit by bit in MakeProfile. A bit set in both gives two separate actions, one
    // bad and one good.
    int32_t BadSet = 0, GoodSet = 0;
    std::string SoundBad, SoundGood;
    uint16_t WakeUp = 0;
    std::string ProgramBad, ProgramGood;
    std::string MailFrom, MailTo, MailSubject;
    uint8_t AttachMode = 0;
    std::string AttachFile;
    std::array<TLegacyPager, 2> Pagers;
    std::array<TLegacyBeeper, 2> Beepers;
    uint8_t LocalMethod = 0, LocalForce = 0;
    std::string RemoteComputer, RemoteMessage;
    int32_t RemoteSeconds = 0;
    uint8_t RemoteMethod = 0, RemoteForce = 0;
    std::string ServiceComputer, ServiceName, ServiceParameters;
    std::string ScriptBad, ScriptGood;
    uint8_t ServiceUseUser = 0;
    std::string ServiceUser, ServicePassword;
};

// Every field is followed by a separator byte; a separator of 1 after the service parameters or the
// good-result script ends the record early.
class TFieldReader {
public:
    explicit TFieldReader(TFileStreamEx& s) : s_(s) {}
    std::string Str() { return Sep(s_.ReadString()); }
    int32_t Int() { return Sep(s_.ReadInt32()); }
    uint16_t Word() { return Sep(s_.ReadWord()); }
    uint8_t Byte() { return Sep(s_.ReadByte()); }
    // Looks at the latest separator only, so it has to be asked right after the field that may end
    // the record; the next read overwrites the answer.
    bool RecordEnds() const { return separator_ == 1; }

private:
    template <class T>
    T Sep(T value) {
        // The value was read while the argument was evaluated, so this byte is the one behind it.
        // Skipping it would shift all later fields by one.
        separator_ = s_.ReadByte();
        return value;
    }
    TFileStreamEx& s_;
    uint8_t separator_ = 0;
};

TLegacyRecord ReadRecord(TFileStreamEx& s) {
    TFieldReader f(s);
    TLegacyRecord r;
    r.Name = f.Str();
    r.BadSet = f.Int();
    r.GoodSet = f.Int();
    r.SoundBad = f.Str();
    r.SoundGood = f.Str();
    r.WakeUp = f.Word();
    r.ProgramBad = f.Str();
    r.ProgramGood = f.Str();
    r.MailFrom = f.Str();
    r.MailTo = f.Str();
    r.MailSubject = f.Str();
    r.AttachMode = f.Byte();
    r.AttachFile = f.Str();
    for (int k = 0; k < 2; ++k) {
        // The file interleaves the two kinds: pager 0, beeper 0, pager 1, beeper 1. Two separate
        // loops would read the wrong fields.
        TLegacyPager& p = r.Pagers[static_cast<size_t>(k)];
        p.AccessNumber = f.Str();
        p.Password = f.Str();
        p.BlockSize = f.Int();
        p.Parity = f.Int();
        p.PagerId = f.Str();
        TLegacyBeeper& b = r.Beepers[static_cast<size_t>(k)];
        b.Number = f.Str();
        b.BadMessage = f.Str();
        b.GoodMessage = f.Str();
        b.Termination = f.Str();
        b.Delay = f.Int();
    }
    r.LocalMethod = f.Byte();
    r.LocalForce = f.Byte();
    r.RemoteComputer = f.Str();
    r.RemoteMessage = f.Str();
    r.RemoteSeconds = f.Int();
    r.RemoteMethod = f.Byte();
    r.RemoteForce = f.Byte();
    r.ServiceComputer = f.Str();
    r.ServiceName = f.Str();
    r.ServiceParameters = f.Str();
    // A record may stop here or after the good script. The separator is already consumed, so the
    // next record starts at the current position, and the fields not read keep their defaults:
    // empty scripts and user, ServiceUseUser 0.
    if (f.RecordEnds()) return r;
    r.ScriptBad = f.Str();
    r.ScriptGood = f.Str();
    if (f.RecordEnds()) return r;
    r.ServiceUseUser = f.Byte();
    r.ServiceUser = f.Str();
    r.ServicePassword = f.Str();
    return r;
}

struct TLegacyContext {
    // A reference, not a copy: the record must outlive the Fill call, and Fill copies what the
    // action keeps.
    const TLegacyRecord& Rec;
    bool Bad;
    int32_t MailTemplateId;
};

template <class A>
A& As(TCustomAction& a) {
    // The cast is unchecked, so the class a row's Fill names must be the one CreateActionByMethod
    // returns for that row's Kind.
    return static_cast<A&>(a);
}

// Takes no bad or good flag because the record holds one set of pager fields; an action for either
// result gets the same values.
void FillPager(TCustomAction& a, const TLegacyPager& p) {
    auto& r = As<TPagerAction>(a).Rec;
    r.AccessNumber = p.AccessNumber;
    r.Password = p.Password;
    r.BlockSize = p.BlockSize;
    r.Parity = p.Parity;
    r.PagerId = p.PagerId;
    r.MailTemplateId = -1;  // the built-in pager text
}

void FillBeeper(TCustomAction& a, const TLegacyBeeper& b, bool bad) {
    auto& r = As<TBeeperAction>(a).Rec;
    r.PagerNumber = b.Number;
    r.Message = bad ? b.BadMessage : b.GoodMessage;
    r.Termination = b.Termination;
    r.Delay = b.Delay;
}

// Kind is the action id, which is not the bit number: bits 5 and 6 both create kind 5, one for
// each pager, and bit 9 creates kind 10.
struct TLegacyKind {
    int Kind;
    const char* Name;
    void (*Fill)(TCustomAction& action, const TLegacyContext& c);
};

// Bit n of the bad and good sets is row n.
const std::array<TLegacyKind, 13> kLegacyKinds{{
    {0, "Show popup window", [](TCustomAction&, const TLegacyContext&) {}},
    {1, "Play sound",
     [](TCustomAction& a, const TLegacyContext& c) {
         auto& r = As<TSoundAction>(a).Rec;
         r.SoundFile = c.Bad ? c.Rec.SoundBad : c.Rec.SoundGood;
         // The record has a single wake-up value and it goes to the bad sound; the good one gets
         // 0.
         r.WakeUp = c.Bad ? c.Rec.WakeUp : 0;
     }},
    {2, "Generate reports", [](TCustomAction&, const TLegacyContext&) {}},
    {3, "Execute external program",
     [](TCustomAction& a, const TLegacyContext& c) {
         auto& r = As<TRunProgramAction>(a).Rec;
         r.CommandLine = c.Bad ? c.Rec.ProgramBad : c.Rec.ProgramGood;
         r.ShowWindow = 1;  // normal window
     }},
    {4, "Send e-mail",
     [](TCustomAction& a, const TLegacyContext& c) {
         auto& r = As<TMailAction>(a).Rec;
         r.From = c.Rec.MailFrom;
         r.To = c.Rec.MailTo;
         r.Subject = c.Rec.MailSubject;
         r.AttachMode = c.Rec.AttachMode;
         r.AttachFile = c.Rec.AttachFile;
         r.MailTemplateId = c.MailTemplateId;
     }},
    {5, "Send message to pager", [](TCustomAction& a, const TLegacyContext& c) { FillPager(a, c.Rec.Pagers[0]); }},
    {5, "Send message to pager", [](TCustomAction& a, const TLegacyContext& c) { FillPager(a, c.Rec.Pagers[1]); }},
    {7, "Send message to numeric pager",
     [](TCustomAction& a, const TLegacyContext& c) { FillBeeper(a, c.Rec.Beepers[0], c.Bad); }},
    {7, "Send message to numeric pager",
     [](TCustomAction& a, const TLegacyContext& c) { FillBeeper(a, c.Rec.Beepers[1], c.Bad); }},
    {10, "Restart service",
     [](TCustomAction& a, const TLegacyContext& c) {
         auto& r = As<TRestartServiceAction>(a).Rec;
         r.Computer = c.Rec.ServiceComputer;
         r.Service = c.Rec.ServiceName;
         r.Parameters = c.Rec.ServiceParameters;
         r.UseUser.Value = c.Rec.ServiceUseUser;
         r.Username = c.Rec.ServiceUser;
         r.Password = c.Rec.ServicePassword;
     }},
    {11, "Remote reboot",
     [](TCustomAction& a, const TLegacyContext& c) {
         auto& r = As<TRemoteRebootAction>(a).Rec;
         r.Computer = c.Rec.RemoteComputer;
         r.Message = c.Rec.RemoteMessage;
         r.Seconds = c.Rec.RemoteSeconds;
         r.Method = c.Rec.RemoteMethod;
         r.Force.Value = c.Rec.RemoteForce;
     }},
    {12, "Reboot",
     [](TCustomAction& a, const TLegacyContext& c) {
         auto& r = As<TLocalRebootAction>(a).Rec;
         r.Method = c.Rec.LocalMethod;
         r.Force.Value = c.Rec.LocalForce;
     }},
    {13, "Execute script",
     [](TCustomAction& a, const TLegacyContext& c) {
         As<TScriptAction>(a).Rec.ScriptFile = c.Bad ? c.Rec.ScriptBad : c.Rec.ScriptGood;
     }},
}};

std::unique_ptr<TActionsProfile> MakeProfile(const TLegacyRecord& rec, int32_t mailTemplateId) {
    auto profile = std::make_unique<TActionsProfile>();
    profile->Name = rec.Name;
    for (size_t bit = 0; bit < kLegacyKinds.size(); ++bit) {
        const TLegacyKind& kind = kLegacyKinds[bit];
        for (const bool bad : {true, false}) {
            const int32_t set = bad ? rec.BadSet : rec.GoodSet;
            // For example, BadSet 514 is 512 + 2, so bits 1 and 9 match and the bad list gets
            // "Play sound", then "Restart service". Bits above the last row are ignored.
            if ((set & (1 << bit)) == 0) continue;
            auto action = CreateActionByMethod(kind.Kind);
            action->Name = kind.Name;
            // Must be set before AddAction, which picks the list by it. Other common fields apart
            // from Name keep the constructor's defaults.
            action->BadList = bad ? 1 : 0;
            kind.Fill(*action, TLegacyContext{rec, bad, mailTemplateId});
            profile->AddAction(std::move(action));
        }
    }
    return profile;
}

}  // namespace

void ReadLegacyActionProfiles(TFileStreamEx& s, TActionsList& into, int32_t mailTemplateId) {
    // The end of the stream ends the loop, not the count from the header. Each profile is added
    // before the next record is read, so an exception in a later record leaves the earlier
    // profiles in the list for the caller to keep.
    while (!s.AtEnd()) {
        auto profile = MakeProfile(ReadRecord(s), mailTemplateId);
        into.Add(std::move(profile), false);  // a repeated name is dropped
    }
}

}  // namespace nv
