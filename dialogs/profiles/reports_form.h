#pragma once
// The report profiles editor "Report profiles": the profile list (RepPList.lst) edited in place, the
// shown profile's kind, external header and footer, the hosts and tests it includes, its fields in
// report order, its colour scheme and, for the compact and custom HTML kinds, their attributes.
#include <memory>

#include "dialogs/list_editor_frame.h"
#include "dialogs/profiles/report_attribute_dialogs.h"
#include "dialogs/profiles/reports_editor_model.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;

namespace nv::dialogs {

class TRepProfWin : public TListEditorFrame {
    Q_OBJECT
public:
    TRepProfWin(TReportsEditorModel& model, QWidget* parent = nullptr);
    ~TRepProfWin() override;

    // Selects the profile of that id, else the first; after OK the selected profile's id (-1 with
    // none), else -1.
    int Execute(int32_t profileId);

    QGroupBox* ParamsGroup() const { return group_; }
    QComboBox* KindCombo() const { return kind_; }
    QCheckBox* HeaderCheck() const { return headerCheck_; }
    QCheckBox* FooterCheck() const { return footerCheck_; }
    QLineEdit* HeaderEdit() const { return headerEdit_; }
    QLineEdit* FooterEdit() const { return footerEdit_; }
    QListWidget* StatusList() const { return status_; }
    QListWidget* TypesList() const { return types_; }
    QListWidget* FieldsList() const { return fields_; }
    QLabel* FieldsLabel() const { return fieldsLabel_; }
    QLineEdit* PaletteEdit() const { return palette_; }
    QPushButton* PaletteButton() const { return paletteButton_; }
    QPushButton* AttributesButton() const { return attributes_; }
    // The pop-up menu of a check list as a right click opens it (not shown).
    QMenu* PopupFor(QListWidget* list);

    // The commands of the pop-up menus and buttons (also what the tests press).
    void MarkAll(QListWidget* list, bool checked);
    void MoveField(int from, int to);
    void EditButtonReportAttributes();
    void EditReportTemplates();
    void EditPalette();
    // The profile being shown, nullptr when none.
    TReportProfile* Shown() const;
    // The attribute dialogs, created on first use.
    ThtmlRepWin* CompactDialog();
    Thtml3RepWin* TemplatesDialog();

protected:
    bool StoreCurrent() override;
    void ShowCurrent(int index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateKindControls();
    void ShowPaletteName();
    void BrowseFile(QLineEdit* edit);

    TReportsEditorModel& reports_;
    int shown_ = -1;
    // Set while code refills or reorders the field list, whose moves then are not a user's drag.
    bool fillingFields_ = false;
    QGroupBox* group_;
    QComboBox* kind_;
    QCheckBox* headerCheck_;
    QCheckBox* footerCheck_;
    QLineEdit* headerEdit_;
    QLineEdit* footerEdit_;
    QPushButton* headerBrowse_;
    QPushButton* footerBrowse_;
    QListWidget* status_;
    QListWidget* types_;
    QListWidget* fields_;
    QLabel* fieldsLabel_;
    QLabel* paletteLabel_;
    QLineEdit* palette_;
    QPushButton* paletteButton_;
    QPushButton* attributes_;
    QMenu* menu_;
    std::unique_ptr<ThtmlRepWin> compact_;
    std::unique_ptr<Thtml3RepWin> templates_;
};

// The entry point: right "manage report profiles" (asked for when missing), RepPList.lst in the
// program folder; the selected profile's id after OK, -1 after Cancel or when refused.
int EditReportProfiles(int32_t profileId);

}  // namespace nv::dialogs
