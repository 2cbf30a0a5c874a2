#include "dialogs/test_properties/page_groups.h"

namespace nv::dialogs {

void AddMailAndDirectoryPages(std::vector<TPageDesc>&) {}

}  // namespace nv::dialogs
