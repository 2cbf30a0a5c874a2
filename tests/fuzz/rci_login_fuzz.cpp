// The remote control's first frame: the completeness and size checks the server makes on the bytes as
// they arrive, then the login check against an operator list.
#include "tests/fuzz/fuzz_input.h"

#include "core/base/rci_protocol.h"
#include "core/lists/user_list.h"
#include "front/rci/rci_login.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nvfuzz::Home();
    static const nv::TUsersList* users = [] {
        auto* list = new nv::TUsersList();
        nv::TUserRec op{};
        op.Name = "admin";
        op.Password = "secret";
        op.Status = nv::usEnabled;
        op.Addresses = "127.0.0.1";
        op.AddressMarks = "1";
        list->Add(op, false);
        return list;
    }();
    const std::string buffer = nvfuzz::Bytes(data, size);
    try {
        for (size_t n = 0; n <= buffer.size(); n += 1 + n / 2) {
            const std::string part = buffer.substr(0, n);
            // Before its login a connection takes no frame longer than a login can be.
            if (nv::PacketOversized(part, nv::kRciMaxLoginSize)) return 0;
            if (nv::PacketComplete(part)) break;
        }
        nv::TUserRec op;
        std::string reply, sessionKey;
        nv::CheckOperatorLogin(*users, "127.0.0.1", buffer, op, reply, sessionKey);
    } catch (const nv::Exception&) {
    }
    return 0;
}
