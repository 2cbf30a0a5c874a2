// The custmenu.lst file: the whole load of outside bytes, as at start-up, and a save of what was read.
#include "tests/fuzz/fuzz_input.h"

#include "core/files/list_file_stream.h"
#include "front/custom_menus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nv::TMenuList list;
    try {
        auto s = nv::TFileStreamEx::FromBytes(nvfuzz::Bytes(data, size));
        list.LoadFromStream(s);
    } catch (const nv::Exception&) {
    }
    auto out = nv::TFileStreamEx::InMemory();
    list.SaveToStream(out);
    for (int i = 0; i < list.Count(); ++i) (void)nv::TMenuList::HasOperator(list.Item(i), 1);
    return 0;
}
