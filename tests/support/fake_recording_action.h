#pragma once
// A fake alert action for the dispatcher tests: it records each firing in a journal and, when given
// one, runs a deed (deleting its test, reloading the profiles) as a script action could. The real
// kinds send mail, pages and so on, which cannot be watched here.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/model/folders_list.h"
#include "engine/actions/custom_action.h"

namespace nvtest {

// One entry per Execute: the action's name for a test result, "name@folder" or "name@none" for a
// scheduled run.
using TActionJournal = std::vector<std::string>;

class FakeRecordingAction : public nv::TRecordAction<nv::TPopupActionRec> {
public:
    explicit FakeRecordingAction(TActionJournal* journal, std::function<void(nv::TCustomTest*)> deed = nullptr)
        : journal_(journal), deed_(std::move(deed)) {}
    int GetMethodId() const override { return 0; }
    std::unique_ptr<nv::TCustomAction> Clone(bool copyFields) const override {
        auto copy = std::make_unique<FakeRecordingAction>(journal_, deed_);
        if (copyFields) AssignTo(*copy);
        return copy;
    }
    void Execute(nv::TFolderRec* folder, nv::TCustomTest* test) override {
        std::string entry = Name;
        if (!test) entry += folder ? "@" + folder->Name : std::string("@none");
        journal_->push_back(entry);
        if (deed_) deed_(test);
    }

private:
    TActionJournal* journal_;
    std::function<void(nv::TCustomTest*)> deed_;
};

}  // namespace nvtest
