#pragma once
// TCustomAction: what the 25 alert action kinds share (the common stored fields and the virtual
// operations), and the kind classes, each TActionOf<id> of the kind table with its record in Rec.
// The stop and start service kinds derive from the restart kind and share its record.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "core/files/list_file_stream.h"
#include "core/model/test_record_fields.h"
#include "engine/actions/action_kinds.h"
#include "engine/actions/action_records.h"

namespace nv {

class TCustomTest;
struct TFolderRec;

// The version of actions.lst that the records are written in.
constexpr int kActionsFileVersion = 7;

// The common fields are the members of TActionCommonRec: Name, ReservedText, BadList, StartAfter,
// RepeatCount, ScheduleId, UseSchedule, PairedBadAction, ConditionMode, Expression, CommonReserved.
class TCustomAction : public TActionCommonRec {
public:
    TCustomAction();
    TCustomAction(const TCustomAction&) = delete;
    TCustomAction& operator=(const TCustomAction&) = delete;
    virtual ~TCustomAction() = default;

    virtual int GetMethodId() const = 0;
    // The common fields, then the kind's own fields, in file order.
    virtual void LoadFromStream(TFileStreamEx& stream);
    virtual void SaveToStream(TFileStreamEx& stream) const;
    // Copies the common fields into dest, and the kind's fields when dest is of this kind's class or
    // one derived from it.
    virtual void AssignTo(TCustomAction& dest) const;
    // A new action of the same class with the constructor's defaults; with copyFields, this one
    // assigned to it.
    virtual std::unique_ptr<TCustomAction> Clone(bool copyFields) const = 0;
    // Performs the action: for a test result no folder and the test; on a scheduled run the folder
    // (or none) and no test.
    virtual void Execute(TFolderRec* folder, TCustomTest* test) = 0;

    // The kind's own fields seen through their descriptor; the common fields through Common().
    virtual TRecordView Params() = 0;
    TRecordView Common() { return TRecordView(TActionCommonRec::Desc(), static_cast<TActionCommonRec*>(this)); }
    const TActionKindInfo& Kind() const;
};

// An action with its kind's record.

template <class R>
class TRecordAction : public TCustomAction {
public:
    using Record = R;
    R Rec;

    void LoadFromStream(TFileStreamEx& stream) override {
        TCustomAction::LoadFromStream(stream);
        LoadRecord(R::Desc(), &Rec, stream, kActionsFileVersion);
    }
    void SaveToStream(TFileStreamEx& stream) const override {
        TCustomAction::SaveToStream(stream);
        SaveRecord(R::Desc(), &Rec, stream);
    }
    void AssignTo(TCustomAction& dest) const override {
        TCustomAction::AssignTo(dest);
        if (auto* d = dynamic_cast<TRecordAction<R>*>(&dest)) d->Rec = Rec;
    }
    TRecordView Params() override { return TRecordView(R::Desc(), &Rec); }
};

template <int Id>
struct TActionKindTraits;
#define NV_ACTION_TRAITS(Id, Cls, Name, Rec) \
    template <>                              \
    struct TActionKindTraits<Id> {           \
        using Record = Rec;                  \
    };
NV_ACTION_KINDS(NV_ACTION_TRAITS)
#undef NV_ACTION_TRAITS

template <int Id>
class TActionOf;

constexpr int kRestartServiceActionId = 10;
template <int Id>
using TActionBaseOf = std::conditional_t<(Id == 8 || Id == 9), TActionOf<kRestartServiceActionId>,
                                         TRecordAction<typename TActionKindTraits<Id>::Record>>;

template <int Id>
class TActionOf : public TActionBaseOf<Id> {
public:
    static constexpr int MethodId = Id;
    int GetMethodId() const override { return Id; }
    std::unique_ptr<TCustomAction> Clone(bool copyFields) const override {
        auto copy = std::make_unique<TActionOf<Id>>();
        if (copyFields) this->AssignTo(*copy);
        return copy;
    }
    // Each kind's work is defined in its own file (declared below).
    void Execute(TFolderRec* folder, TCustomTest* test) override;
};

// The kinds, each with its work defined in its own file (engine/actions/<kind>_action.cpp).
#define NV_ACTION_KINDS_AT_WORK(X) \
    X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19) X(20) \
        X(21) X(22) X(23) X(24)
#define NV_DECLARE_ACTION_EXECUTE(Id) \
    template <>                       \
    void TActionOf<Id>::Execute(TFolderRec* folder, TCustomTest* test);
NV_ACTION_KINDS_AT_WORK(NV_DECLARE_ACTION_EXECUTE)
#undef NV_DECLARE_ACTION_EXECUTE

#define NV_ACTION_CLASS(Id, Cls, Name, Rec) using Cls = TActionOf<Id>;
NV_ACTION_KINDS(NV_ACTION_CLASS)
#undef NV_ACTION_CLASS

}  // namespace nv
