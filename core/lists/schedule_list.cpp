#include "core/lists/schedule_list.h"

#include "core/base/atomic_file.h"

namespace nv {

TSchedulesList* SchedulesList = nullptr;

namespace {
const char kScheduleSignature[] = "YqNvSched";
const char kVersionText[] = "Unsupported file version, please download the latest version of Norvane";
constexpr size_t kOldestRecordSize = 448;  // length byte + 255 name bytes + the hour grid
constexpr size_t kOldestNameSize = 256;
}  // namespace

TListFileFormat SchedulesFileFormat() {
    TListFileFormat f;
    f.signature = kScheduleSignature;
    f.currentVersion = 7;
    f.lowestVersion = 6;
    f.lastIdFromVersion = 7;
    f.key = "";
    f.wrongSignatureText = "File is corrupt, or is not a schedule file";
    f.versionText = kVersionText;
    f.tooFewRecordsText = "";  // a file that ends early keeps the schedules read so far
    return f;
}

int TSchedulesList::AddNew(const std::string& name) {
    if (IndexOfName(name) >= 0) return -1;
    TSchedule s;
    s.Name = name;
    for (uint8_t day = 1; day <= 8; ++day) s.AddInterval({day, 0, 1439});
    return Add(s, false);
}

void TSchedulesList::Clear() {
    TProfileList::Clear();
    LastID = 0;
}

void TSchedulesList::ReadRecord(TFileStreamEx& s, TSchedule& rec, uint16_t) {
    rec.Name = s.ReadString();
    rec.ID = s.ReadInt32();
    s.ReadBuffer(rec.Reserved.data(), rec.Reserved.size());
    const int32_t count = s.ReadInt32();
    // A count below 0 announces no interval: the schedule has none, and the schedules after it are read
    // on from the next byte. The file is no longer what a save would write, so it counts as read in part
    // and its first save keeps the bytes beside it.
    if (count < 0) {
        NoteCutRecord();
        return;
    }
    // A file cut inside the interval list keeps the intervals read so far.
    int32_t left = count;
    for (; left > 0 && !s.AtEnd(); --left) {
        TInterval v;
        try {
            v.day = s.ReadByte();
            v.start = s.ReadWord();
            v.end = s.ReadWord();
            s.ReadBytes(16);
        } catch (const EStreamUnexpectedEnd&) {
            break;
        }
        rec.AddInterval(v);
    }
    if (left > 0) NoteCutRecord();
}

void TSchedulesList::WriteRecord(TFileStreamEx& s, const TSchedule& rec) const {
    s.WriteString(rec.Name);
    s.WriteInt32(rec.ID);
    s.WriteBuffer(rec.Reserved.data(), rec.Reserved.size());
    s.WriteInt32(rec.Count());
    static const uint8_t zeros[16] = {};
    for (const TInterval& v : rec.Intervals()) {
        s.WriteByte(v.day);
        s.WriteWord(v.start);
        s.WriteWord(v.end);
        s.WriteBuffer(zeros, sizeof zeros);
    }
}

bool TSchedulesList::ReadVersion5(TFileStreamEx& s, TListFrame& frame) {
    Clear();
    const int32_t count = s.ReadInt32();
    return frame.Read(s, count, true, [&] {
        TSchedule sched;
        try {
            sched.Name = s.ReadString();
            s.ReadInt32();  // the stored id is not kept: converted schedules get new ones
            sched.FromGrid(s.ReadBytes(kScheduleGridSize));
        } catch (const EStreamUnexpectedEnd&) {
            return false;
        }
        Add(sched, false);
        return true;
    });
}

bool IsOldestScheduleFormat(const std::string& bytes) {
    if (bytes.size() < kOldestRecordSize) return false;
    // A name's length byte always fits the 255 bytes kept for it; the grid tells a record from other
    // bytes: every cell is one of the grid's characters. A tail shorter than a record is no record.
    for (size_t at = 0; at + kOldestRecordSize <= bytes.size(); at += kOldestRecordSize)
        for (size_t i = at + kOldestNameSize; i < at + kOldestRecordSize; ++i)
            if (bytes[i] < '0' || bytes[i] > '3') return false;
    return true;
}

void TSchedulesList::ReadOldestFormat(const std::string& bytes) {
    Clear();
    for (size_t at = 0; at + kOldestRecordSize <= bytes.size(); at += kOldestRecordSize) {
        const size_t len = static_cast<uint8_t>(bytes[at]);
        TSchedule sched;
        sched.Name = bytes.substr(at + 1, len);
        sched.FromGrid(bytes.substr(at + kOldestNameSize, kScheduleGridSize));
        Add(sched, false);
    }
}

namespace {
// A file of an old format that fails part-way is noted too: a later save must not replace it unseen.
template <class F>
auto ReadInPartNoted(const std::string& fileName, F&& read) {
    try {
        return read();
    } catch (...) {
        NoteListReadInPart(fileName, -1);
        throw;
    }
}
}  // namespace

void TSchedulesList::LoadFromFile(const std::string& fileName, bool interactive) {
    TFileStreamEx s(fileName, TFileStreamEx::fmOpenRead);
    if (s.Size() == 0) throw EInOutError("File is empty");
    bool signed_ = false;
    // A file that begins with the signature's length has a signature, damaged when it is not this one.
    bool signatureLength = false;
    if (s.Size() >= 4) {
        const int32_t first = s.ReadInt32();
        s.Seek(0);
        if (first == static_cast<int32_t>(sizeof(kScheduleSignature) - 1)) {
            signatureLength = true;
            try {
                signed_ = s.ReadString() == kScheduleSignature;
            } catch (const EStreamUnexpectedEnd&) {
                signed_ = false;
            }
        }
    }
    if (!signed_) {
        if (!signatureLength && s.Size() < static_cast<int64_t>(kOldestRecordSize)) {
            // Without a signature and not one whole record of the oldest format: an empty file of that
            // format. Nothing is converted; whoever saves over it first keeps its bytes beside it.
            Clear();
            NoteListReadInPart(fileName, 0);
            throw EInOutError("File \"" + fileName + "\" is empty");
        }
        if (!IsOldestScheduleFormat(s.Bytes())) {
            // Neither signed nor records of the oldest format: a damaged list, whose header read says
            // why; nothing is converted, and the first save keeps its bytes beside it.
            s.Seek(0);
            LoadFromFileStream(fileName, s);
            return;
        }
        // Its whole records are converted; the copy keeps the former bytes, a tail shorter than a record
        // among them.
        const std::string unconverted = BackupCopyRefusal(fileName, ".~ls", interactive);
        ReadOldestFormat(s.Bytes());
        NoteListReadWhole(fileName);
        if (!unconverted.empty()) {
            NoteListUnconverted(fileName, Count(), unconverted);
            return;
        }
        SaveToFile(fileName);
        return;
    }
    const uint16_t version = ReadInPartNoted(fileName, [&] { return s.ReadWord(); });
    if (version == 5) {
        const std::string unconverted = BackupCopyRefusal(fileName, ".~ls", interactive);
        // A file whose count and bytes disagree is converted too; its bytes are kept beside it.
        TListFrame frame;
        if (ReadInPartNoted(fileName, [&] { return ReadVersion5(s, frame); }))
            NoteListReadWhole(fileName);
        else
            NoteListReadInPart(fileName, Count(), frame.ReadInPart(Count(), s.Size()));
        if (!unconverted.empty()) {
            NoteListUnconverted(fileName, Count(), unconverted);
            return;
        }
        SaveToFile(fileName);
        return;
    }
    s.Seek(0);
    LoadFromFileStream(fileName, s);
}

}  // namespace nv
