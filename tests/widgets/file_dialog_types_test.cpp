// The file types every file dialog gets from a filter text: what the dialog filters by and what its type
// box shows, for the filter texts of the programs' dialogs; and a real dialog (offscreen) listing a
// folder under each type chosen from its type box with keys; where a dialog starts, and the one file a
// single-file dialog gives.
#include "widgets/file_dialog_types.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tests/support/qt_app.h"
#include "tests/support/settled_names.h"
#include "tests/support/temp_home.h"

namespace {

using nv::FileDialogTypes;

struct TypesCase {
    const char* filter;
    QStringList shown;    // the type box
    QStringList filters;  // what the dialog filters by
};

TEST(FileDialogTypes, ShownAsGivenWithThePatternsOnceAndEveryFileForStarDotStar) {
    const TypesCase cases[] = {
        // A name that shows its patterns keeps them as it shows them, blank- or ";"-separated; "*.*" lists
        // every file, also one without a dot.
        {"Executable files|*.exe|All filed (*.*)|*.*",
         {"Executable files (*.exe)", "All filed (*.*)"},
         {"Executable files (*.exe)", "All filed (*)"}},
        {"Java Script (*.js)|*.js|Perl Program File (*.pl)|*.pl|PHP Script (*.ph*)|*.ph*|Visual Basic Script (*.vbs)|*.vbs|"
         "Scripts (*.js;*.pl;*.vbs;*.ph*)|*.js;*.pl;*.vbs;*.ph*|All files (*.*)|*.*",
         {"Java Script (*.js)", "Perl Program File (*.pl)", "PHP Script (*.ph*)", "Visual Basic Script (*.vbs)",
          "Scripts (*.js;*.pl;*.vbs;*.ph*)", "All files (*.*)"},
         {"Java Script (*.js)", "Perl Program File (*.pl)", "PHP Script (*.ph*)", "Visual Basic Script (*.vbs)",
          "Scripts (*.js *.pl *.vbs *.ph*)", "All files (*)"}},
        {"Scripts (*.js;*.pl)|*.js;*.pl|All filed (*.*)|*.*",
         {"Scripts (*.js;*.pl)", "All filed (*.*)"},
         {"Scripts (*.js *.pl)", "All filed (*)"}},
        // A name without its patterns gets them after it, as the dialog reads them.
        {"DLL|*.dll|All files|*.*", {"DLL (*.dll)", "All files (*.*)"}, {"DLL (*.dll)", "All files (*)"}},
        {"Agent program|oxa|All files|*", {"Agent program (oxa)", "All files (*)"}, {"Agent program (oxa)", "All files (*)"}},
        // Parentheses that are not the patterns stay part of the name; blanks around the patterns go.
        {"Import files (NVI,Txt)|*.nvi;*.txt|All files|*.*",
         {"Import files (NVI,Txt) (*.nvi *.txt)", "All files (*.*)"},
         {"Import files (NVI,Txt) (*.nvi *.txt)", "All files (*)"}},
        {"Sound files|*.wav; *.mid|All files (*.*)|*.*",
         {"Sound files (*.wav *.mid)", "All files (*.*)"},
         {"Sound files (*.wav *.mid)", "All files (*)"}},
        {"HTML log Files (*.htm)|*.htm|All log formats|*.htm;*.txt;*dbf;*.plg |All files (*.*)|*.*",
         {"HTML log Files (*.htm)", "All log formats (*.htm *.txt *dbf *.plg)", "All files (*.*)"},
         {"HTML log Files (*.htm)", "All log formats (*.htm *.txt *dbf *.plg)", "All files (*)"}},
        // A name showing other patterns than its own keeps them and gets its own after them.
        {"Scripts (*.js)|*.js;*.pl", {"Scripts (*.js) (*.js *.pl)"}, {"Scripts (*.js) (*.js *.pl)"}},
        {"*.~ls|*.~ls|All files (*.*)|*.*", {"*.~ls (*.~ls)", "All files (*.*)"}, {"*.~ls (*.~ls)", "All files (*)"}},
        // A name without patterns after it is no type.
        {"Text files|*.txt|Logs", {"Text files (*.txt)"}, {"Text files (*.txt)"}},
        {"", {}, {}},
    };
    for (const TypesCase& c : cases) {
        SCOPED_TRACE(c.filter);
        QStringList shown, filters;
        for (const nv::TFileDialogType& t : FileDialogTypes(c.filter)) {
            shown << t.Shown;
            filters << t.Filter;
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(filters, c.filters);
        EXPECT_EQ(nv::QtFileFilter(c.filter), c.filters.join(";;"));
    }
}

// The names the dialog's file list shows now, once it has stayed the same for a while (the folder is
// read in the background).
QStringList Listed(QFileDialog& dialog) {
    auto* view = dialog.findChild<QAbstractItemView*>("listView");
    if (!view) return {"<no list>"};
    return nvtest::SettledNames(view, [](int ms) { QTest::qWait(ms); });
}

// Chooses the type box's entry with the keys a user presses on it (Home, then Down).
void ChooseType(QComboBox* box, int index) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(box, Qt::Key_Down);
}

TEST(FileDialogTypes, ARealDialogListsUnderEachTypeItsFilesAndEveryFileUnderStarDotStar) {
    nvtest::QtApp();
    nvtest::TempHome home;
    for (const char* name : {"myprog", "a.exe", "tool.sh", "x.js", "y.ph3", "z.pl", "w.vbs"})
        std::ofstream(home.File(name)) << "x";
    struct Case {
        const char* filter;
        int selected;
        std::vector<QStringList> listed;  // per type, in order
    } cases[] = {
        {"Executable files|*.exe|All filed (*.*)|*.*",
         1,
         {{"a.exe"}, {"a.exe", "myprog", "tool.sh", "w.vbs", "x.js", "y.ph3", "z.pl"}}},
        {"Java Script (*.js)|*.js|Perl Program File (*.pl)|*.pl|PHP Script (*.ph*)|*.ph*|Visual Basic Script (*.vbs)|*.vbs|"
         "Scripts (*.js;*.pl;*.vbs;*.ph*)|*.js;*.pl;*.vbs;*.ph*|All files (*.*)|*.*",
         5,
         {{"x.js"},
          {"z.pl"},
          {"y.ph3"},
          {"w.vbs"},
          {"w.vbs", "x.js", "y.ph3", "z.pl"},
          {"a.exe", "myprog", "tool.sh", "w.vbs", "x.js", "y.ph3", "z.pl"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        QFileDialog dialog(nullptr, "Files", QString::fromStdString(home.Path()));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        nv::SetFileDialogTypes(dialog, c.filter, c.selected);
        dialog.show();
        auto* box = dialog.findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(box, nullptr);
        const auto types = FileDialogTypes(c.filter);
        ASSERT_EQ(box->count(), static_cast<int>(types.size()));
        QStringList filters;
        for (int i = 0; i < box->count(); ++i) {
            EXPECT_EQ(box->itemText(i), types[i].Shown);
            filters << types[i].Filter;
        }
        EXPECT_EQ(dialog.nameFilters(), filters);
        EXPECT_EQ(box->currentIndex(), c.selected - 1);
        EXPECT_EQ(dialog.selectedNameFilter(), types[c.selected - 1].Shown);
        EXPECT_EQ(Listed(dialog), c.listed[c.selected - 1]);
        for (int i = 0; i < box->count(); ++i) {
            ChooseType(box, i);
            EXPECT_EQ(box->currentText(), types[i].Shown);
            EXPECT_EQ(Listed(dialog), c.listed[i]) << types[i].Shown.toStdString();
        }
        // The type box's text is what the dialog selects by.
        dialog.selectNameFilter(types.front().Shown);
        EXPECT_EQ(Listed(dialog), c.listed.front());
        dialog.reject();
    }
}

// In a save dialog a type's first pattern gives the typed name its extension; every file's type leaves
// the name as typed (no "report.*").
TEST(FileDialogTypes, ASaveDialogKeepsTheTypedNameUnderEveryFilesType) {
    nvtest::QtApp();
    nvtest::TempHome home;
    QFileDialog dialog(nullptr, "Save as", QString::fromStdString(home.Path()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    nv::SetFileDialogTypes(dialog,
                           "Java Script (*.js)|*.js|Perl Program File (*.pl)|*.pl|Scripts (*.js;*.pl;*.vbs;*.ph*)|"
                           "*.js;*.pl;*.vbs;*.ph*|All files (*.*)|*.*",
                           1);
    dialog.show();
    auto* box = dialog.findChild<QComboBox*>("fileTypeCombo");
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClicks(name, "report.js");
    const std::pair<int, const char*> steps[] = {{3, "report.js"}, {1, "report.pl"}, {2, "report.js"}, {3, "report.js"}};
    for (const auto& [type, typed] : steps) {
        ChooseType(box, type);
        EXPECT_EQ(name->text().toStdString(), typed) << box->currentText().toStdString();
    }
    dialog.reject();
}

// Where a dialog opens for the name in its box: the named file's folder with the file selected there, or,
// for a bare name, none, or a folder that is not there, the program folder; never where the dialog
// before it was browsed to.
TEST(FileDialogTypes, ADialogStartsInTheFolderOfItsFileElseInTheProgramFolder) {
    nvtest::QtApp();
    nvtest::TempHome home;  // the program folder
    nvtest::TempHome other;
    std::filesystem::create_directories(other.File("logs"));
    std::ofstream(other.File("logs/day.htm")) << "x";
    const QString program = QString::fromStdString(home.Path());
    const QString logs = QString::fromStdString(other.File("logs"));
    {
        // A dialog browsed to another folder and cancelled: what Qt remembers of it must not count.
        QFileDialog browsed(nullptr, "Elsewhere", logs);
        browsed.setOption(QFileDialog::DontUseNativeDialog);
        browsed.setDirectory(logs);
        browsed.reject();
    }
    ::setenv("NORVANE_HOME", home.Path().c_str(), 1);
    const struct Case {
        std::string name;
        QString folder;
        QString selected;  // the name in the dialog's box
    } cases[] = {
        {"", program, ""},
        {"day.htm", program, "day.htm"},
        {other.File("logs/day.htm"), logs, "day.htm"},
        {other.File("logs/new.htm"), logs, "new.htm"},
        {other.File("gone/day.htm"), program, "day.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        nv::StartFileDialogAt(dialog, QString::fromStdString(c.name));
        EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(c.folder).canonicalPath());
        auto* box = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), c.selected);
    }
}

// What a single-file dialog gives once accepted: the file in its box; when a file left selected in its
// list comes along with the name typed into the box, the typed one, whichever the list has first; nothing
// when cancelled.
TEST(FileDialogTypes, ASingleFileDialogGivesTheNameTypedOverOneLeftSelected) {
    nvtest::QtApp();
    nvtest::TempHome home;
    for (const char* name : {"alpha.txt", "beta.txt"}) std::ofstream(home.File(name)) << "x";
    const QString folder = QString::fromStdString(home.Path());
    struct Case {
        const char* selected;  // left selected in the list; nullptr: none
        const char* typed;     // then typed into the box
        bool accept;
        const char* given;  // what the dialog gives; "" for nothing
    } cases[] = {
        {"alpha.txt", nullptr, true, "alpha.txt"},
        {nullptr, "beta.txt", true, "beta.txt"},
        {"alpha.txt", "beta.txt", true, "beta.txt"},
        {"beta.txt", "alpha.txt", true, "alpha.txt"},
        {"alpha.txt", "beta.txt", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selected ? c.selected : "-") + " / " + (c.typed ? c.typed : "-"));
        QFileDialog dialog(nullptr, "Open", folder);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.show();
        EXPECT_EQ(Listed(dialog), (QStringList{"alpha.txt", "beta.txt"}));
        auto* list = dialog.findChild<QAbstractItemView*>("listView");
        auto* box = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(list, nullptr);
        ASSERT_NE(box, nullptr);
        // The row of a name in the list.
        const auto row = [&](const char* name) {
            for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r) {
                const QModelIndex at = list->model()->index(r, 0, list->rootIndex());
                if (at.data().toString() == name) return at;
            }
            return QModelIndex();
        };
        if (c.selected)
            list->selectionModel()->select(row(c.selected), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // A name typed while the box does not hold the focus (its pop-up of names does) is selected beside
        // the file left selected, after it, and the box shows the name as typed.
        if (c.typed) {
            box->clearFocus();
            box->setText(c.typed);
            const QSignalBlocker quiet(box);
            box->setText(c.typed);
        }
        if (c.selected && c.typed) {
            ASSERT_EQ(dialog.selectedFiles().size(), 2);
        }
        QTimer::singleShot(0, &dialog, [&] { QMetaObject::invokeMethod(&dialog, c.accept ? "accept" : "reject"); });
        // A dialog that refused to close would hang the test: it is cancelled then, and gives nothing.
        QTimer::singleShot(5000, &dialog, &QDialog::reject);
        const QString given = nv::ExecForFile(dialog);
        EXPECT_EQ(given.isEmpty() ? std::string() : QFileInfo(given).fileName().toStdString(), c.given)
            << dialog.selectedFiles().join(", ").toStdString();
    }
}

}  // namespace
