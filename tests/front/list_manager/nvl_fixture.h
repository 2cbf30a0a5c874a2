#pragma once
// Fixture of the list manager tests: a program folder with list files made here, a list manager over
// it, and operators holding every right unless a test sets its own.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/files/test_list_file.h"
#include "core/lists/user_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "front/list_manager/nvl_form.h"
#include "tests/front/front_fixture.h"

namespace nv::testing {

// A test list being built: folders by name, tests by title.
struct TListBuilder {
    TFoldersList folders;
    TTestList tests;
    std::map<std::string, int32_t> ids{{"Root", 0}};
    TListBuilder() { NewTestList(folders, tests); }
    int32_t Folder(const std::string& name, const std::string& parent = "Root") {
        auto* f = new TFolderRec;
        f->Name = name;
        f->ParentId = ids.at(parent);
        folders.AddRec(f, false);
        return ids[name] = f->Id;
    }
    TCustomTest& Test(const std::string& title, const std::string& folder = "Root") {
        auto t = CreateTestByMethod(0);
        t->Title = title;
        t->FolderId = ids.at(folder);
        TCustomTest& ref = *t;
        tests.AddTest(std::move(t), false);
        return ref;
    }
    void Save(const std::string& path) { SaveTestListFile(path, folders, tests); }
};

class NVLTest : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        savedUsers = UsersList;
        savedCurrent = CurrentUserID;
        savedTemp = TempUserID;
        TUserRec all;
        all.ID = 1;
        all.Name = "local";
        all.Status = usEnabled;
        all.Rights = 0x1FFF;
        users.Add(all, true);
        UsersList = &users;
        CurrentUserID = 1;
        TempUserID = -1;
        form = std::make_unique<TNVLForm>();
        // Lines in list order unless a test sorts.
        for (TNVLPane& p : form->Panes) p.SortColumn = -1;
    }
    void TearDown() override {
        form.reset();
        UsersList = savedUsers;
        CurrentUserID = savedCurrent;
        TempUserID = savedTemp;
        FrontTest::TearDown();
    }
    // Titles of a pane's test view; a folder line shows as "[path]".
    std::vector<std::string> View(int pane) const {
        std::vector<std::string> out;
        for (const TNVLViewItem& item : form->Panes[pane].Items) {
            const auto texts = form->ItemTexts(pane, item);
            out.push_back(item.TestId < 0 ? "[" + texts.at(0) + "]" : texts.at(0));
        }
        return out;
    }
    void Select(int pane, const std::vector<std::string>& titles) {
        for (TNVLViewItem& item : form->Panes[pane].Items) {
            const std::string t = form->ItemTexts(pane, item).at(0);
            item.Selected = std::find(titles.begin(), titles.end(), t) != titles.end();
        }
    }
    int32_t FolderId(int pane, const std::string& path) const {
        const int index = form->Panes[pane].Folders->FindByPath(path);
        return index < 0 ? -1 : form->Panes[pane].Folders->GetFolder(index)->Id;
    }

    TUsersList users;
    TUsersList* savedUsers = nullptr;
    int32_t savedCurrent = -1, savedTemp = -1;
    std::unique_ptr<TNVLForm> form;
};

}  // namespace nv::testing
