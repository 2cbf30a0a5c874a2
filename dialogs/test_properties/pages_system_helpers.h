#pragma once
// What the pages of the tests that look at a computer or run code share: the computer field rule
// ("<local computer>" stands for this computer and is stored empty), the computer browser, the
// connect-as fields and the file choosers.
#include <initializer_list>
#include <string>
#include <vector>

#include "dialogs/test_properties/page_dialog_context.h"
#include "dialogs/test_properties/test_page_binder.h"
#include "engine/agent/agent_browse_lists.h"

class QComboBox;
class QLineEdit;

namespace nv::dialogs {

inline constexpr const char* kLocalComputer = "<local computer>";

// The field reads "<local computer>" in any case (blanks around it ignored).
bool IsLocalComputerText(const std::string& text);
// Stored computer -> field ("<local computer>" for an empty one) and back (empty for this computer).
std::string ComputerToControl(const std::string& stored);
std::string ComputerToField(const std::string& text);

QComboBox* ComboOf(const TPageBinder& b, const char* name);
QLineEdit* LineOf(const TPageBinder& b, const char* name);
// The control's text set (combo edit text or line text).
void SetControlText(const TPageBinder& b, const char* name, const std::string& text);
// Replaces a combo's items, keeping what its edit line shows. The items are outside bytes: they show
// escaped and a chosen one is read back as it came (dialogs/test_properties/combo_text_bytes.h).
void SetComboItems(QComboBox* combo, const std::vector<std::string>& items);
std::vector<std::string> ComboItems(const QComboBox* combo);
// Puts value at the top of the combo's items (once).
void AddComboHistory(QComboBox* combo, const std::string& value);

// Hints, masked password fields (up to 63 characters), initial texts: what the rows do not say.
void SetHint(const TPageBinder& b, const char* name, const char* hint);
void MaskPassword(TPageBinder& b, const char* name);
// Long texts get room; "..." buttons stay small.
void Widen(const TPageBinder& b, std::initializer_list<const char*> names, int width);
void NarrowBrowseButtons(const TPageBinder& b);

// Who asks for a list: the selected agent and the page's connect-as fields.
TBrowseSource BrowseSourceOf(const TPageBinder& b, const char* connectCheck, const char* user, const char* password);

// The computer browser ("Select computer"); a chosen computer goes into the field, after two
// backslashes when withBackslashes. True when one was chosen.
bool BrowseComputerInto(const TPageBinder& b, const char* field, bool withBackslashes);

// A file chooser over the dialog (filters written "name|pattern|name|pattern", preselected 1-based);
// the chosen file or empty.
std::string ChooseExistingFile(const TPageBinder& b, const std::string& title, const std::string& filter,
                               int preselected = 1, const std::string& start = {});

// The last element of a path ("\\host\metric(inst)" -> "metric(inst)", "/a/b.js" -> "b.js").
std::string LastPathElement(const std::string& path);

// The page builders of this group.
TPageDesc ProcessPage();
TPageDesc ServicePage();
TPageDesc EventLogPage();
TPageDesc CpuPage();
TPageDesc PerfCounterPage();
TPageDesc RasPage();
TPageDesc ExternalProgramPage();
TPageDesc PluginPage();
TPageDesc ScriptPage();

// The event-log page's filter texts as shown on the page.
std::string FormatEventFilter(int mode, const std::string& items, const std::string& quote);
std::string EventTypeListText(int typeSet);
std::string FormatEventTypeFilter(int mode, int typeSet);

}  // namespace nv::dialogs
