// Report templates an operator writes: the template is the input, cut by the places of the page and
// expanded for a folder, a test (whose reply holds markup and macros) and neither. The cut must give
// the template back byte for byte.
#include "tests/fuzz/fuzz_input.h"

#include <string_view>

#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "core/model/test_methods.h"
#include "engine/reports/report_macros.h"
#include "engine/reports/reports.h"
#include "engine/reports/template_places.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nvfuzz::Home();
    const std::string templ = nvfuzz::Bytes(data, size);
    static nv::TFoldersList folders;
    static nv::TTestList tests;
    static nv::TCustomTest* test = [] {
        nv::NewTestList(folders, tests);
        auto t = nv::CreateTestByMethod(0);
        t->Title = "<t>%Folder%";
        t->Reply = "<b>&\"'\\ %TotalTests% </script>\r\n";
        t->MinReply = 30;
        nv::TCustomTest* raw = t.get();
        tests.AddTest(std::move(t), false);
        return raw;
    }();
    nv::SetReportLists(&folders, &tests);
    std::string joined;
    for (const nv::TTemplateRun& run : nv::SplitTemplateByPlace(templ)) joined += run.Text;
    if (joined != templ) __builtin_trap();
    try {
        nv::TReportProfile profile;
        profile.StatusFlags = 0x7F;
        profile.TestTypes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        nv::TReportTemplateContext context(profile, 0, nv::kReportEverySubfolder);
        const std::vector<nv::TCustomTest*> selected{test};
        const nv::TFolderStatistics stats = nv::FolderStatistics(selected);
        nv::ExpandReportTemplate(templ, folders.FindById(0), nullptr, stats, context, false);
        nv::ExpandReportTemplate(templ, nullptr, test, stats, context);
        nv::ExpandReportTemplate(templ, nullptr, nullptr, {}, context);
    } catch (const nv::Exception&) {
    }
    nv::SetReportLists(nullptr, nullptr);
    return 0;
}
