// The one reader and writer of descriptor-driven records (test parameters, action kinds), walking a
// record's descriptor.
#include "core/model/test_record_fields.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/exceptions.h"

namespace nv {

// Moves records between memory and the list stream and gives access to their fields by index, both
// driven by the descriptor. LoadRecord and SaveRecord walk the fields in order and pass each
// address to LoadField or SaveField, whose cases must mirror each other, or later fields would be
// read from the wrong offset. TRecordView reaches values through Addr, and CopyRecordField builds
// on its getters and setters. The casts rely on the record being of the type its descriptor was
// made for.
int TRecordDesc::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < Fields.size(); ++i)
        if (Fields[i].Kind != TFieldKind::VersionGate && name == Fields[i].Name) return static_cast<int>(i);
    return -1;
}

namespace {

void LoadField(const TFieldDesc& f, void* p, TFileStreamEx& s) {
    switch (f.Kind) {
        case TFieldKind::Byte: *static_cast<uint8_t*>(p) = s.ReadByte(); break;
        case TFieldKind::Word: *static_cast<uint16_t*>(p) = s.ReadWord(); break;
        case TFieldKind::Int32: *static_cast<int32_t*>(p) = s.ReadInt32(); break;
        case TFieldKind::Int64: *static_cast<int64_t*>(p) = s.ReadInt64(); break;
        case TFieldKind::Double: *static_cast<double*>(p) = s.ReadDouble(); break;
        // Sets Value directly: going through TFlag(bool) would turn a stored 5 into 1 and change
        // the record on the next save.
        case TFieldKind::Flag: static_cast<TFlag*>(p)->Value = s.ReadByte(); break;
        case TFieldKind::String: *static_cast<std::string*>(p) = s.ReadString(); break;
        case TFieldKind::ReservedString: static_cast<TReservedString*>(p)->Text = s.ReadString(); break;
        case TFieldKind::Reserved: s.ReadBuffer(p, f.Width); break;
        case TFieldKind::VersionGate: break;
    }
}

void SaveField(const TFieldDesc& f, const void* p, TFileStreamEx& s) {
    switch (f.Kind) {
        case TFieldKind::Byte: s.WriteByte(*static_cast<const uint8_t*>(p)); break;
        case TFieldKind::Word: s.WriteWord(*static_cast<const uint16_t*>(p)); break;
        case TFieldKind::Int32: s.WriteInt32(*static_cast<const int32_t*>(p)); break;
        case TFieldKind::Int64: s.WriteInt64(*static_cast<const int64_t*>(p)); break;
        case TFieldKind::Double: s.WriteDouble(*static_cast<const double*>(p)); break;
        case TFieldKind::Flag: s.WriteByte(static_cast<const TFlag*>(p)->Value); break;
        case TFieldKind::String: s.WriteString(*static_cast<const std::string*>(p)); break;
        case TFieldKind::ReservedString: s.WriteString(static_cast<const TReservedString*>(p)->Text); break;
        case TFieldKind::Reserved: s.WriteBuffer(p, f.Width); break;
        case TFieldKind::VersionGate: break;
    }
}

}  // namespace

void LoadRecord(const TRecordDesc& desc, void* record, TFileStreamEx& s, int version) {
    // The legacy reader replaces the whole field walk. With LegacyBelow at 6, a version 5 file
    // goes to it and a version 6 file goes on below.
    if (desc.LegacyReader && version < desc.LegacyBelow) {
        desc.LegacyReader(s, record, version);
        return;
    }
    for (const TFieldDesc& f : desc.Fields) {
        if (f.Kind == TFieldKind::VersionGate) {
            // Ends the record instead of skipping one field: for a gate of 7 and a version 6 file,
            // nothing after the gate is in the stream. Gates must therefore stand in ascending
            // order.
            if (version < f.Width) return;
            continue;
        }
        void* p = f.Address(record);
        // A field with two copies is read twice into the same address, which also moves the stream
        // past both.
        for (uint8_t copy = 0; copy < f.Copies; ++copy) LoadField(f, p, s);
    }
}

void SaveRecord(const TRecordDesc& desc, const void* record, TFileStreamEx& s) {
    void* rec = const_cast<void*>(record);  // the address functions are shared with the reader
    for (const TFieldDesc& f : desc.Fields) {
        // Because gated fields are written too, the stream has to be read back with a version that
        // passes every gate and is not below LegacyBelow.
        if (f.Kind == TFieldKind::VersionGate) continue;  // always written in the current layout
        const void* p = f.Address(rec);
        for (uint8_t copy = 0; copy < f.Copies; ++copy) SaveField(f, p, s);
    }
}

void* TRecordView::Addr(size_t i) const {
    const TFieldDesc& f = Field(i);
    // A gate's Address is null, so it must be refused before the call below.
    if (f.Kind == TFieldKind::VersionGate) throw Exception(std::string("Not a field of ") + desc_->Name);
    return f.Address(record_);
}

int64_t TRecordView::GetInt(size_t i) const {
    void* p = Addr(i);
    switch (Field(i).Kind) {
        case TFieldKind::Byte: return *static_cast<uint8_t*>(p);
        case TFieldKind::Word: return *static_cast<uint16_t*>(p);
        case TFieldKind::Int32: return *static_cast<int32_t*>(p);
        case TFieldKind::Int64: return *static_cast<int64_t*>(p);
        case TFieldKind::Flag: return static_cast<TFlag*>(p)->Value;
        case TFieldKind::Double: {
            const double d = *static_cast<double*>(p);
            // Converting NaN, infinity or an out-of-range double to int64 is undefined, hence the
            // 0 and the clamp just inside the int64 limits. The fraction is cut toward zero: -2.7
            // gives -2.
            if (!std::isfinite(d)) return 0;
            return static_cast<int64_t>(std::clamp(d, -9.2e18, 9.2e18));
        }
        default: throw Exception(std::string("Field ") + Field(i).Name + " is not a number");
    }
}

void TRecordView::SetInt(size_t i, int64_t v) {
    void* p = Addr(i);
    switch (Field(i).Kind) {
        // Only the low bits are kept: 300 is stored as 44 and -1 as 255.
        case TFieldKind::Byte: *static_cast<uint8_t*>(p) = static_cast<uint8_t>(v); break;
        case TFieldKind::Word: *static_cast<uint16_t*>(p) = static_cast<uint16_t>(v); break;
        case TFieldKind::Int32: *static_cast<int32_t*>(p) = static_cast<int32_t>(v); break;
        case TFieldKind::Int64: *static_cast<int64_t*>(p) = v; break;
        case TFieldKind::Flag: static_cast<TFlag*>(p)->Value = static_cast<uint8_t>(v); break;
        case TFieldKind::Double: *static_cast<double*>(p) = static_cast<double>(v); break;
        default: throw Exception(std::string("Field ") + Field(i).Name + " is not a number");
    }
}

double TRecordView::GetFloat(size_t i) const {
    // Read directly, as GetInt would drop the fraction.
    if (Field(i).Kind == TFieldKind::Double) return *static_cast<double*>(Addr(i));
    return static_cast<double>(GetInt(i));
}

void TRecordView::SetFloat(size_t i, double v) {
    if (Field(i).Kind == TFieldKind::Double) {
        *static_cast<double*>(Addr(i)) = v;
        return;
    }
    // The narrowing of SetInt still follows: 300.7 set on a Byte field becomes 300, then 44.
    SetInt(i, std::isfinite(v) ? static_cast<int64_t>(std::clamp(v, -9.2e18, 9.2e18)) : 0);
}

std::string TRecordView::GetText(size_t i) const {
    void* p = Addr(i);
    switch (Field(i).Kind) {
        case TFieldKind::String: return *static_cast<std::string*>(p);
        case TFieldKind::ReservedString: return static_cast<TReservedString*>(p)->Text;
        // The explicit length keeps zero bytes inside the block, which a C string would end at.
        case TFieldKind::Reserved: return std::string(static_cast<const char*>(p), Field(i).Width);
        default: throw Exception(std::string("Field ") + Field(i).Name + " is not a text");
    }
}

void TRecordView::SetText(size_t i, const std::string& v) {
    void* p = Addr(i);
    switch (Field(i).Kind) {
        case TFieldKind::String: *static_cast<std::string*>(p) = v; break;
        case TFieldKind::ReservedString: static_cast<TReservedString*>(p)->Text = v; break;
        case TFieldKind::Reserved: {
            const size_t w = Field(i).Width;
            // Cleared first so that a shorter text leaves no old bytes behind: with a width of 4,
            // "AB" gives 41 42 00 00 in hex.
            std::memset(p, 0, w);
            std::memcpy(p, v.data(), std::min(w, v.size()));
            break;
        }
        default: throw Exception(std::string("Field ") + Field(i).Name + " is not a text");
    }
}

void CopyRecordField(const TRecordView& from, TRecordView& to, size_t i) {
    // The source's kind picks the accessor pair for both sides, so a target with another layout
    // could convert the value or throw.
    switch (from.Field(i).Kind) {
        case TFieldKind::VersionGate: break;
        case TFieldKind::String:
        case TFieldKind::Reserved:
        case TFieldKind::ReservedString: to.SetText(i, from.GetText(i)); break;
        // Kept apart from the integer path, which would cut 1.5 to 1.
        case TFieldKind::Double: to.SetFloat(i, from.GetFloat(i)); break;
        // Lossless for the remaining kinds, since int64 holds each of their values and a flag
        // travels as its raw byte.
        default: to.SetInt(i, from.GetInt(i)); break;
    }
}

}  // namespace nv
