#pragma once
// The building blocks of descriptor-driven records (test parameters, action kinds): the kinds of
// stored fields, the record descriptor (ordered field list with kinds, widths, reserved bytes and
// version gates) and the generic reader, writer and field access that every consumer of a record
// goes through.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/files/list_file_stream.h"

namespace nv {

enum class TFieldKind : uint8_t {
    Byte,            // uint8
    Word,            // uint16
    Int32,
    Int64,
    Double,          // float64
    Flag,            // a byte, 0 or 1 when written by us; other values are kept as read
    String,          // keyed length-prefixed string
    Reserved,        // Width bytes kept as read, zero in a new record
    ReservedString,  // a keyed string kept as read, empty in a new record
    VersionGate,     // not stored: the fields after it exist only from list version Width on
};

// A flag keeps its stored byte, so a record written by another writer comes back unchanged.
struct TFlag {
    uint8_t Value = 0;
    TFlag() = default;
    TFlag(bool b) : Value(b ? 1 : 0) {}  // NOLINT: a flag is set from a bool
    operator bool() const { return Value != 0; }
    bool operator==(const TFlag&) const = default;
};

template <size_t N>
struct TReservedBytes {
    std::array<uint8_t, N> Bytes{};
    bool operator==(const TReservedBytes&) const = default;
};

struct TReservedString {
    std::string Text;
    bool operator==(const TReservedString&) const = default;
};

template <class T>
struct TFieldKindOf;
template <> struct TFieldKindOf<uint8_t> { static constexpr TFieldKind Kind = TFieldKind::Byte; static constexpr uint16_t Width = 1; };
template <> struct TFieldKindOf<uint16_t> { static constexpr TFieldKind Kind = TFieldKind::Word; static constexpr uint16_t Width = 2; };
template <> struct TFieldKindOf<int32_t> { static constexpr TFieldKind Kind = TFieldKind::Int32; static constexpr uint16_t Width = 4; };
template <> struct TFieldKindOf<int64_t> { static constexpr TFieldKind Kind = TFieldKind::Int64; static constexpr uint16_t Width = 8; };
template <> struct TFieldKindOf<double> { static constexpr TFieldKind Kind = TFieldKind::Double; static constexpr uint16_t Width = 8; };
template <> struct TFieldKindOf<TFlag> { static constexpr TFieldKind Kind = TFieldKind::Flag; static constexpr uint16_t Width = 1; };
template <> struct TFieldKindOf<std::string> { static constexpr TFieldKind Kind = TFieldKind::String; static constexpr uint16_t Width = 0; };
template <> struct TFieldKindOf<TReservedString> { static constexpr TFieldKind Kind = TFieldKind::ReservedString; static constexpr uint16_t Width = 0; };
template <size_t N> struct TFieldKindOf<TReservedBytes<N>> { static constexpr TFieldKind Kind = TFieldKind::Reserved; static constexpr uint16_t Width = N; };

struct TFieldDesc {
    const char* Name;
    TFieldKind Kind;
    uint16_t Width;                   // bytes in the stream; 0 for strings; the version for a gate
    void* (*Address)(void* record);  // the field inside a record of the descriptor's type
    // How often the field follows itself in the stream: every copy is written from the one value and
    // read into it, so the last copy read wins.
    uint8_t Copies;
};

struct TRecordDesc;
// The reader of a layout older than the descriptor's (given the list version).
using TLegacyRecordReader = void (*)(TFileStreamEx& stream, void* record, int version);

struct TRecordDesc {
    const char* Name;
    std::vector<TFieldDesc> Fields;
    // Files of a list version below LegacyBelow are read by LegacyReader instead (0 = none).
    int LegacyBelow = 0;
    TLegacyRecordReader LegacyReader = nullptr;

    int IndexOf(const std::string& name) const;  // -1 when absent
};

template <class R, class T, T R::*Member>
TFieldDesc MakeRecordField(const char* name, uint8_t copies = 1) {
    return TFieldDesc{name, TFieldKindOf<T>::Kind, TFieldKindOf<T>::Width,
                      [](void* r) -> void* { return &(static_cast<R*>(r)->*Member); }, copies};
}
inline TFieldDesc MakeVersionGate(uint16_t version) {
    return TFieldDesc{"", TFieldKind::VersionGate, version, nullptr, 1};
}

// The pieces from which a family of records is generated out of its field lists: one macro per
// field letter for the structure member (NV_RECF_*) and one for the descriptor entry (NV_RECD_*,
// expanded where `R` names the record type). Letters: S string, B byte, W uint16, I int32, L int64,
// D float64, F flag, R(n, name) n reserved bytes, R2(n, name) n reserved bytes stored twice,
// RS reserved string, V(n) the following fields exist from list version n on.
#define NV_RECF_S(n) std::string n{};
#define NV_RECF_B(n) uint8_t n{};
#define NV_RECF_W(n) uint16_t n{};
#define NV_RECF_I(n) int32_t n{};
#define NV_RECF_L(n) int64_t n{};
#define NV_RECF_D(n) double n{};
#define NV_RECF_F(n) ::nv::TFlag n{};
#define NV_RECF_R(w, n) ::nv::TReservedBytes<w> n{};
#define NV_RECF_R2(w, n) ::nv::TReservedBytes<w> n{};
#define NV_RECF_RS(n) ::nv::TReservedString n{};
#define NV_RECF_V(v)

// The record's own writer (`template <class Out> void Put(Out&) const`, Out a TBlockSize or a
// TBlockCursor): the fields in descriptor order as straight-line code, for the test-list save.
#define NV_RECP_S(n) o.String(n);
#define NV_RECP_B(n) o.Byte(n);
#define NV_RECP_W(n) o.Word(n);
#define NV_RECP_I(n) o.Int32(n);
#define NV_RECP_L(n) o.Int64(n);
#define NV_RECP_D(n) o.Double(n);
#define NV_RECP_F(n) o.Byte(n.Value);
#define NV_RECP_R(w, n) o.Buffer(n.Bytes.data(), w);
#define NV_RECP_RS(n) o.String(n.Text);
#define NV_RECP_V(v)

#define NV_RECD_FIELD(n) ::nv::MakeRecordField<R, decltype(R::n), &R::n>(#n),
#define NV_RECD_RES(w, n) NV_RECD_FIELD(n)
#define NV_RECD_RES2(w, n) ::nv::MakeRecordField<R, decltype(R::n), &R::n>(#n, 2),
#define NV_RECD_V(v) ::nv::MakeVersionGate(v),

// Reads the record's fields in order; fields behind a version gate above the file's version stay
// as they are (zero in a new test).
void LoadRecord(const TRecordDesc& desc, void* record, TFileStreamEx& stream, int version);
void SaveRecord(const TRecordDesc& desc, const void* record, TFileStreamEx& stream);

// A record seen through its descriptor, for the code that walks fields by name or index (text
// import and export, the editors, tests). Numbers of every width are read and set as int64; a flag
// as its byte; reserved bytes and strings as their bytes.
class TRecordView {
public:
    TRecordView(const TRecordDesc& desc, void* record) : desc_(&desc), record_(record) {}
    const TRecordDesc& Desc() const { return *desc_; }
    size_t Count() const { return desc_->Fields.size(); }
    const TFieldDesc& Field(size_t i) const { return desc_->Fields.at(i); }

    int64_t GetInt(size_t i) const;
    void SetInt(size_t i, int64_t v);  // truncates to the field's width
    double GetFloat(size_t i) const;
    void SetFloat(size_t i, double v);
    std::string GetText(size_t i) const;  // strings, reserved strings, reserved bytes
    void SetText(size_t i, const std::string& v);  // reserved bytes: the first Width bytes, rest zero

    void Load(TFileStreamEx& stream, int version) { LoadRecord(*desc_, record_, stream, version); }
    void Save(TFileStreamEx& stream) const { SaveRecord(*desc_, record_, stream); }

private:
    void* Addr(size_t i) const;
    const TRecordDesc* desc_;
    void* record_;
};

// Field i of one record into the same field of another of the same layout (a version gate is no value).
void CopyRecordField(const TRecordView& from, TRecordView& to, size_t i);

}  // namespace nv
