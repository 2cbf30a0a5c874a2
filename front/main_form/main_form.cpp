// The controller's start-up, layout, caption and closing.
#include "front/main_form/main_form.h"

#include <filesystem>

#include "core/base/atomic_file.h"
#include "core/lists/global_lists.h"
#include "core/model/folders_list.h"
#include "core/base/ini_file.h"
#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "core/model/test_list.h"
#include "core/base/file_helpers.h"
#include "core/files/damaged_list_file.h"
#include "front/main_form/alert_actions.h"
#include "front/app_state.h"
#include "engine/cycle/list_views.h"
#include "engine/logging/logging.h"
#include "engine/logging/logging_sink.h"
#include "engine/cycle/monitor.h"
#include "engine/cycle/synchronize.h"
#include "engine/probes/process_list.h"
#include "engine/reports/reports.h"
#include "front/main_form/main_form_rci_host.h"
#include "front/main_form/monitor_parts.h"
#include "front/main_form/script_executor.h"
#include "front/report_message.h"
#include "platform/app_exceptions.h"
#include "front/command_line.h"

namespace nv {
namespace {

TMainForm* g_mainForm = nullptr;

std::string FileNameOnly(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// A name relative to base becomes a full path; a full path stays.
std::string FullPath(const std::string& name, const std::string& base) {
    if (name.empty()) return name;
    std::filesystem::path p(name);
    if (p.is_relative()) p = std::filesystem::path(base) / p;
    return p.lexically_normal().string();
}

}  // namespace

TMainForm* MainForm() { return g_mainForm; }
void SetMainForm(TMainForm* form) { g_mainForm = form; }

TMainForm::TMainForm(TFoldersList& folders, TTestList& tests, std::vector<std::string> args)
    : folders_(folders), tests_(tests), args_(std::move(args)) {
    FStartedAt = Now();
    SetExceptionHandler(&TMainForm::HandleException);
    Services.WriteSystemLog = [](const std::string& message) { nv::WriteLog(message); };
    // A list file saved over its damaged bytes names their copy in the system log.
    SetDamagedListLog([this](const std::string& message) { WriteLog(message); });
    tests_.OnTestEdited = [this](TTestList&, TCustomTest& test) { TestUpdated(test); };
    UpdateCaption();
}

TMainForm::~TMainForm() {
    SetExceptionHandler({});
    SetDamagedListLog({});
    tests_.OnAddTest = nullptr;
    tests_.OnTestEdited = nullptr;
    tests_.OnDeleteTest = nullptr;
    tests_.OnTestDeleted = nullptr;
    alertActions_.reset();
    if (monitor_) {
        tests_.SetOnTestChange(nullptr);
        nv::OnNewCommonLog = nullptr;
        monitor_.reset();
    }
    if (ReportFolders() == &folders_) {
        SetReportLists(nullptr, nullptr);
        SetScriptReportGenerator(nullptr);
    }
    if (g_mainForm == this) g_mainForm = nullptr;
}

void TMainForm::CreateMonitor() {
    InitMainThread();
    testsView_ = std::make_unique<TTestListView>(tests_);
    foldersView_ = std::make_unique<TFoldersCycleView>(folders_);
    services_ = std::make_unique<TProgramMonitorServices>();
    // Reports, whoever asks for them, are made from the program's own lists.
    SetReportLists(&folders_, &tests_);
    // A script's createreport builds its profile's report for the script's folder, reporting errors to
    // the system log: a script runs unattended.
    SetScriptReportGenerator([](int32_t folderId, bool withSubfolders, const std::string& profile,
                                const std::string& file) {
        const TReportProfile* rec = ReportsList ? ReportsList->FindByName(profile) : nullptr;
        if (!rec) return false;
        return GenerateReport(folderId, withSubfolders ? kReportEverySubfolder : kReportFolderOnly, *rec, true, file);
    });
    log_ = std::make_unique<TLoggingSink>();
    alerts_ = std::make_unique<TProgramAlertSink>();
    TMonitorParts parts;
    parts.Host = this;
    parts.Tests = testsView_.get();
    parts.Folders = foldersView_.get();
    parts.Services = services_.get();
    parts.Log = log_.get();
    parts.Alerts = alerts_.get();
    monitor_ = std::make_unique<TMonitor>(parts);
    monitor_->SetErrorHandler([](const std::exception& e) {
        ReportMessage(e.what(), EVENTLOG_ERROR_TYPE, 0, kNorvanEventId);
    });
    TMonitor* m = monitor_.get();
    tests_.SetOnTestChange([m](TCustomTest& test) { m->TestChanged(test); });
    log_->SetOnNewCommonLog([m](TCustomTest* test) { m->LogCurrentStates(test); });
    Services.SetCycleActive = [m](bool on) {
        if (on)
            m->StartCycle();
        else
            m->StopCycle();
    };
    Services.StartServiceTimer = [m] { m->StartServiceTimer(); };
    Services.ExecuteScheduledActions = [this](int32_t profileId) { alerts_->ExecuteScheduledActions(profileId, -1); };
    alertActions_ = std::make_unique<TAlertActions>(*this);
}

bool TMainForm::IsServiceMode() const { return ServiceMode; }
bool TMainForm::IsClosing() const { return MainFormState == 2; }

void TMainForm::UpdateFolderCounters(int32_t folderId) {
    TFolderRec* f = folders_.FindById(folderId);
    if (!f) return;
    // Counting walks the whole test list. Without a window nothing shows the colours as they change: the
    // counts are only marked stale, and whoever reads them (the remote folder list, the snapshots) counts
    // a stale folder again, so that a burst of results does not walk the list once per result.
    if (!view_) {
        f->CountsValid = false;
        return;
    }
    const bool wasValid = f->CountsValid;
    const bool good = f->GoodCount > 0, bad = f->BadCount > 0, unknown = f->UnknownCount > 0;
    CountFolderTests(*f, tests_);
    if (view_ && (!wasValid || good != (f->GoodCount > 0) || bad != (f->BadCount > 0) ||
                  unknown != (f->UnknownCount > 0)))
        view_->FolderColorsChanged();
}

void TMainForm::SetCalculateFolderColors(bool on) {
    FCalculateFolderColors = on;
    for (int i = 0; i < folders_.Count(); ++i) folders_.GetFolder(i)->CountsValid = false;
    if (view_) view_->FolderColorsChanged();
}

void TMainForm::RefreshTestItem(TCustomTest& test, bool refreshPane) {
    if (view_) view_->TestChanged(test, refreshPane);
}

void TMainForm::SortTestList() {
    if (view_) view_->SortList();
}

void TMainForm::NotifyState() const {
    if (view_) view_->StateChanged();
}

void TMainForm::NotifyListReplaced() const {
    if (view_) view_->ListReplaced();
}

void TMainForm::SetCurrentFolder(int32_t folderId) {
    if (folderId != -1 && !folders_.FindById(folderId)) return;
    if (folderId == FCurrentFolderId) return;
    FCurrentFolderId = folderId;
    NotifyListReplaced();
}

bool TMainForm::MoveTestsToFolder(const std::vector<int32_t>& testIds, int32_t folderId) {
    if (!folders_.FindById(folderId)) return false;
    bool moved = false;
    for (int32_t id : testIds) {
        // A test deleted while it was dragged is gone from the list: nothing to move.
        TCustomTest* t = tests_.FindById(id);
        if (!t) continue;
        t->FolderId = folderId;
        moved = true;
    }
    if (!moved) return false;
    SetModified(true);
    if (FCalculateFolderColors)
        for (int i = 0; i < folders_.Count(); ++i) folders_.GetFolder(i)->CountsValid = false;
    NotifyListReplaced();
    if (view_) view_->FolderColorsChanged();
    return true;
}

void TMainForm::StoreColumnWidths(int32_t folderId, const std::vector<int>& widths) {
    TFolderRec* f = folders_.FindById(folderId);
    if (!f) return;
    TColumnLayout layout = folders_.GetColumns(*f);
    bool changed = false;
    size_t n = 0;
    for (TColumnEntry& e : layout) {
        if (!e.Visible) continue;
        if (n >= widths.size()) break;
        if (widths[n] > 0 && e.Width != widths[n]) {
            e.Width = widths[n];
            changed = true;
        }
        ++n;
    }
    if (changed) folders_.SetColumns(*f, layout);
}

void TMainForm::SortByColumnField(int field) {
    TFolderRec* f = folders_.FindById(FCurrentFolderId);
    if (!f || field < 0 || field >= kColumnCount) return;
    TSortKeys keys{};
    int count = folders_.GetSortKeys(*f, keys);
    if (count == 0) {
        count = 1;
        keys[0].Descending = 1;
    }
    keys[0].FieldId = static_cast<uint8_t>(field);
    keys[0].Descending = keys[0].Descending ? 0 : 1;
    folders_.SetSortKeys(*f, keys, count);
    SortTestList();
}

void TMainForm::BindTestListEvents() {
    tests_.OnAddTest = [this](TTestList&, TCustomTest& test) {
        if (view_) view_->TestAdded(test);
        SetModified(true);
    };
    tests_.OnDeleteTest = [this](TTestList&, TCustomTest& test) {
        if (view_) view_->TestDeleted(test);
    };
    tests_.OnTestDeleted = [this](TTestList&, int32_t folderId) {
        if (FCalculateFolderColors) UpdateFolderCounters(folderId);
    };
}

std::vector<int> TMainForm::CurrentSortKeys() const {
    std::vector<int> out;
    TSortKeys keys{};
    const int n = FCurrentFolderId >= 0 && folders_.FindById(FCurrentFolderId)
                      ? folders_.GetSortKeysById(FCurrentFolderId, keys)
                      : 0;
    for (int i = 0; i < n && i < kMaxSortKeys; ++i) out.push_back(keys[static_cast<size_t>(i)].FieldId);
    return out;
}

void TMainForm::WriteLog(const std::string& message) const {
    if (!Services.WriteSystemLog) return;
    try {
        Services.WriteSystemLog(message);
    } catch (const std::exception& e) {
        // A log that cannot be written must not stop the operation that reports into it.
        ShowLogError(e.what());
    }
}

void TMainForm::InitMainForm() {
    MainFormState = 0;
    SetProcessListCache(true);  // a burst of process tests on one machine reads the process table once
    struct Running {
        ~Running() { MainFormState = 1; }
    } running;  // also when a step below raises
    FSavedDateFormat = FormatSettings()->ShortDateFormat;
    FSavedTimeFormat = FormatSettings()->LongTimeFormat;
    LoadLayout();
    if (monitor_) monitor_->FStartOnLoad = FStartOnLoad;
    FRecentList = std::make_unique<TRecentList>(SettingsFilePath());
    LoadList(FListFileName);
    BindTestListEvents();
    if (Services.StartServiceTimer) Services.StartServiceTimer();
    alertButtonVisible_ = Settings()->Norvan.AlertsDisabled;
    ApplySettings(false);
    MainFormState = 1;
    if (FStartOnLoad) {
        if (ServiceMode && Settings()->Service.Delay != 0) {
            FServiceStartTime = Now();  // the service timer starts monitoring once the delay has passed
            if (monitor_) {
                monitor_->FStartOnLoad = true;
                monitor_->FServiceStartTime = FServiceStartTime;
            }
        } else {
            StartMonitoring();
        }
    }
}

void TMainForm::FormActivate() {
    if (ServiceMode && monitor_ && !monitor_->FServiceLogonDone) monitor_->LogonServiceUser();
}

void TMainForm::LoadLayout() {
    const auto s = Settings();
    // A settings file that cannot be read (reported by the start-up) gives the defaults here too.
    const TIniFile ini(SettingsFilePath(), TIniFile::TUnreadable::AsEmpty);
    std::string name;
    switch (s->Environ.FileLoadMode) {
    case 1: name = s->Environ.LoadFileName; break;
    case 2: name = ini.ReadString("Norvane", "FileList", "nvmonitor.nvl"); break;
    default: break;
    }
    // A name from the settings is taken in the program folder, where the list files live; a service has
    // no useful current folder.
    name = FullPath(name, ProgramFolder());
    if (auto typed = ListSwitchFileName(args_)) name = FullPath(*typed, std::filesystem::current_path().string());
    FListFileName = name;
    FCalculateFolderColors = ini.ReadBool("Interface", "CalculateFolderColors", true);
    switch (s->Environ.StartStopMode) {
    case 0: FStartOnLoad = true; break;
    case 2: FStartOnLoad = ini.ReadInteger("Norvane", "Start", 0) == 1; break;
    default: FStartOnLoad = false; break;
    }
}

void TMainForm::SaveLayout() {
    // Running on the defaults because the settings file could not be read (said at start): the file is
    // left as it is rather than merged with what this run never read.
    if (!SettingsReadFromFile()) return;
    try {
        TIniFile ini(SettingsFilePath());
        ini.WriteInteger("Environ", "OptionsMode", ini.ReadInteger("Environ", "OptionsMode", 0));
        ini.WriteString("Norvane", "FileList", FListFileName.empty() ? unloadedListFile_ : FListFileName);
        ini.WriteInteger("Norvane", "Start", monitoring_ ? 1 : 0);
        if (Settings()->Environ.AutoSave) {
            // The program's default column layout (the columns of every folder that inherits them up to
            // the top), with the widths set by hand. Each entry is written whole: the settings reader
            // takes an entry with a width as set, and would hide one whose shown flag were missing.
            const TColumnLayout& columns = Settings()->MonitorColumns.Layout;
            for (size_t n = 0; n < columns.size(); ++n) {
                const std::string i = std::to_string(n);
                ini.WriteInteger("MonitorColumns", "Field" + i, columns[n].FieldId);
                ini.WriteInteger("MonitorColumns", "Width" + i, columns[n].Width);
                ini.WriteBool("MonitorColumns", "Visible" + i, columns[n].Visible);
                ini.WriteBool("MonitorColumns", "Center" + i, columns[n].Centred);
            }
            ini.WriteBool("Interface", "CalculateFolderColors", FCalculateFolderColors);
            if (view_) view_->SaveLayout(ini);
        }
        if (view_) view_->SavePlacement(ini);
        ini.UpdateFile();
        if (FRecentList) FRecentList->Save();
    } catch (const std::exception& e) {
        // Said where the operator looks (the event log as a service), once: a service's close saves the
        // layout twice. The program still closes.
        if (!layoutSaveFailed_)
            ReportMessage("Error: Cannot save settings\r\n" + std::string(e.what()), EVENTLOG_ERROR_TYPE, 0,
                          kNorvanEventId);
        layoutSaveFailed_ = true;
        if (MainFormState == 2 || ServiceMode) closeSaveFailed_ = true;
    }
}

void TMainForm::ShowStatusText(const std::string& text) {
    {
        std::lock_guard<std::mutex> g(statusLock_);
        statusText_ = text;
    }
    if (view_ && IsMainThread()) view_->StateChanged();
}

std::string TMainForm::StatusText() const {
    std::lock_guard<std::mutex> g(statusLock_);
    return statusText_;
}

void TMainForm::UpdateCaption() {
    caption_ = FListFileName.empty() ? "YQ-Norvane  [new list]" : "YQ-Norvane  [" + FListFileName + "]";
    if (ServiceMode) caption_ += "       started as service";
    trayHint_ = FListFileName.empty() ? "Norvane\r\n(new list)" : "Norvane\r\n" + FileNameOnly(FListFileName);
    NotifyState();
}

void TMainForm::SetModified(bool flag) {
    if (flag && Settings()->Environ.AutoSaveHostList) {
        SaveList();
        return;
    }
    FModified = flag;
    NotifyState();
}

void TMainForm::ApplySettings(bool reapplyColumns) {
    if (ListManagerMode) return;
    if (view_) view_->SettingsApplied(reapplyColumns);
    if (Settings()->Norvan.AlertsDisabled)
        DisableAlerts();
    else
        EnableAlerts();
    // The remote control follows [RCI] Enabled (a changed port is taken by its own once-a-second check).
    // A start that fails is said to whoever saved the settings; at start-up it is only logged.
    if (TRemoteControl* remote = RemoteControl()) remote->ApplySettings(MainFormState == 1);
}

// Any other state of the file than the one this program loaded or saved is someone else's: a later
// time, but also a restored older copy (another file, another size or change time).
bool TMainForm::ListFileChangedOnDisk() const {
    const TFileStamp now = FileStampOf(FListFileName);
    return now.Exists && now != FListFileStamp;
}

bool TMainForm::SaveStatisticsIfAllowed() {
    if (Settings()->Misc.StoreStatistics && !FListFileName.empty() && !ListFileChangedOnDisk()) return SaveList();
    return true;
}

int TMainForm::QuerySaveList() {
    if (FModified) {
        const int answer = CurrentPrompt().MessageDlg("Changes to the TestList have not been saved. Save now?",
                                                      TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
        if (answer == mrYes) SaveList();
        return answer;
    }
    SaveStatisticsIfAllowed();
    return 0;
}

void TMainForm::HandleException(const std::string& message) {
    ReportMessage(message, EVENTLOG_ERROR_TYPE, 0, kNorvanEventId);
}

void TMainForm::FormCloseQuery(bool& canClose) {
    if (!FListFileName.empty() && FCurrentFolderId >= 0 && FRecentList) FRecentList->Add(FListFileName, FCurrentFolderId);
    // Widths set by hand since the folder was opened, kept with the list the close may save.
    if (view_) view_->StoreColumnWidths();
    if (ServiceMode) {
        SaveLayout();
    } else if (MainFormState == 0) {
        return;
    } else if (TerminateRequested || RestartRequested) {
        if (FModified) {
            if (!SaveList()) closeSaveFailed_ = true;
            FModified = false;
        } else if (!SaveStatisticsIfAllowed()) {
            closeSaveFailed_ = true;
        }
    } else if (FModified) {
        const int answer = QuerySaveList();
        if (answer == mrCancel) {
            canClose = false;
            return;
        }
        // Yes, and the save of a named list failed (not a file dialog the operator cancelled).
        if (answer == mrYes && FModified && !FListFileName.empty()) closeSaveFailed_ = true;
    } else {
        if (!FSessionEnding && monitoring_ && Settings()->Misc.PromptBeforeExit) {
            const int answer = CurrentPrompt().MessageDlg(
                "Are you sure you want to exit? Monitoring will be terminated.", TMsgDlgType::mtConfirmation,
                mbYes | mbNo);
            if (answer != mrYes) {
                canClose = false;
                return;
            }
        }
        if (!SaveStatisticsIfAllowed()) closeSaveFailed_ = true;
    }
    MainFormState = 2;
    SaveLayout();
    if (monitoring_) StopMonitoring();
}

void TMainForm::ServiceStopRequest() {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (FListFileName.empty()) return;
    const auto s = Settings();
    if (FModified) {
        if (s->Service.SaveMode == 0 && !SaveList()) closeSaveFailed_ = true;
        return;
    }
    if (!SaveStatisticsIfAllowed()) closeSaveFailed_ = true;
}

}  // namespace nv
