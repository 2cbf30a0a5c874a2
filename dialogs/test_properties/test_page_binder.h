#pragma once
// Builds a method page's controls from its rows, moves values between them and the method's record
// (by field name through TRecordView), and runs the page's checks. The same code serves every page.
#include <QString>
#include <QWidget>
#include <map>
#include <optional>
#include <string>

#include "core/model/test_record_fields.h"
#include "dialogs/test_properties/test_page_table.h"

class QComboBox;

namespace nv::dialogs {

class TPageBinder : public TPageValues {
public:
    // Builds the page's controls into a new widget (owned by the caller's widget tree).
    explicit TPageBinder(const TPageDesc& desc);
    ~TPageBinder();
    TPageBinder(const TPageBinder&) = delete;
    TPageBinder& operator=(const TPageBinder&) = delete;
    QWidget* Page() const { return page_; }
    const TPageDesc& Desc() const { return desc_; }

    // The control of that object name on the page; nullptr when the page has none.
    QWidget* Control(const char* name) const;

    // Record -> controls; controls -> record. A row whose field the descriptor lacks throws. The
    // record given to Load stays the page's record (Record()) for buttons that edit fields in a
    // sub-dialog, until the next Load; the caller keeps it alive meanwhile.
    void Load(const TRecordView& record);
    void Store(TRecordView& record) const;
    TRecordView* Record() { return record_ ? &*record_ : nullptr; }
    // Makes record the page's record without loading it (a new test keeps the controls' values).
    void Attach(const TRecordView& record) { record_.emplace(record); }
    // Forgets the page's record (its test is gone): buttons then have no record to edit.
    void Detach() { record_.reset(); }
    // Whether Load is filling the controls (couplings that follow only the user's changes skip it).
    bool Loading() const { return loading_; }
    // Runs the enabling rules and the page's Changed hook again.
    void Refresh();
    // Trims the rows marked so; then the checks in order. False with the first failure's message and
    // control (focused).
    void TrimFields();
    bool Validate(std::string& message, QWidget*& focus) const;
    // Empties the key fields and focuses the first (a new test added with AddBtn).
    void ClearKeyFields();
    // Title used when a key field is entered empty.
    void SetTitleSource(std::function<QString()> title) { title_ = std::move(title); }

    std::string Text(const char* control) const override;
    int Number(const char* control) const override;

private:
    void Build();
    void ConnectChanges(QWidget* control);
    void UpdateEnabling();
    const TPageDesc& desc_;
    QWidget* page_;
    std::map<std::string, QWidget*> controls_;
    std::function<QString()> title_;
    std::optional<TRecordView> record_;
    bool refreshing_ = false;
    bool loading_ = false;
    std::map<std::string, QWidget*> lines_;  // each row's line, for Beside rows
};

// Adds value to a history combo: trimmed, ignored when empty, already there (case-sensitive) or the
// combo already holds 20 entries.
void AddHistoryItem(QComboBox* combo, const std::string& value);

// Opens the list of a row's combo whose items were read after it was asked to drop down, without
// reading them again.
void OpenFilledList(QComboBox* combo);

// A page's AfterAdd that only moves the focus to that control.
std::function<void(TPageBinder&)> FocusAfterAdd(const char* control);

}  // namespace nv::dialogs
