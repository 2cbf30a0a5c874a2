#include "dialogs/test_properties/page_groups.h"

namespace nv::dialogs {

void AddFileAndDiskPages(std::vector<TPageDesc>&) {}

}  // namespace nv::dialogs
