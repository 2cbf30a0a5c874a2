#include "dialogs/test_properties/page_groups.h"

namespace nv::dialogs {

void AddSystemPages(std::vector<TPageDesc>&) {}

}  // namespace nv::dialogs
