#include "dialogs/test_properties/page_groups.h"

namespace nv::dialogs {

void AddDatabasePages(std::vector<TPageDesc>&) {}

}  // namespace nv::dialogs
