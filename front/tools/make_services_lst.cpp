// Writes the port list of the program folder (services.lst) from a services file, at build time; the
// monitor writes the same file itself when its folder has none.
// Usage: nv_make_services_lst <services file> <output file>
#include <cstdio>
#include <exception>

#include "core/base/atomic_file.h"
#include "core/lists/services_lines.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: nv_make_services_lst <services file> <output file>\n");
        return 2;
    }
    try {
        nv::WriteFileAtomic(argv[2], nv::ServicesListText(nv::ServicesListFromSystem(nv::ReadSystemFile(argv[1]))));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
