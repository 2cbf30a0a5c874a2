// The Interbase login through the Firebird client library. Server is "host" or "host/port"; the
// database is the path or alias on that server. Only TCP is a transport here: the other protocols of
// the test's editor fail the login, and so does an empty server (that would open a local file in-process
// instead of asking a server).
#include <ibase.h>

#include <cstring>

#include "engine/probes/db_connection.h"

namespace nv {

namespace {

constexpr int kProtocolTcp = 0;

class TFirebirdConnection final : public TDbConnection {
public:
    ~TFirebirdConnection() override { Disconnect(); }

    void Connect() override {
        Disconnect();
        error_.clear();
        if (Protocol != kProtocolTcp) {
            error_ = "only TCP is supported";
            return;
        }
        if (Host.empty()) {
            error_ = "no server";
            return;
        }
        // Every item of the parameter block carries a one-byte length.
        if (User.size() > 255 || Password.size() > 255) {
            error_ = "user name or password too long";
            return;
        }
        std::string dpb(1, static_cast<char>(isc_dpb_version1));
        auto add = [&dpb](char item, const std::string& value) {
            dpb += item;
            dpb += static_cast<char>(value.size());
            dpb += value;
        };
        if (!User.empty()) add(isc_dpb_user_name, User);
        if (!Password.empty()) add(isc_dpb_password, Password);
        const uint32_t timeout = static_cast<uint32_t>(TimeoutS);
        dpb += static_cast<char>(isc_dpb_connect_timeout);
        dpb += static_cast<char>(4);
        for (int i = 0; i < 4; ++i) dpb += static_cast<char>((timeout >> (8 * i)) & 0xFF);

        const std::string target = Host + ":" + Database;
        if (target.size() > 0x7FFF || dpb.size() > 0x7FFF) {
            error_ = "database name too long";
            return;
        }
        ISC_STATUS_ARRAY status{};
        if (isc_attach_database(status, static_cast<short>(target.size()), target.c_str(), &db_,
                                static_cast<short>(dpb.size()), dpb.data())) {
            const ISC_STATUS* p = status;
            char text[512];
            while (fb_interpret(text, sizeof text, &p) > 0) {
                if (!error_.empty()) error_ += "\n";
                error_ += text;
            }
            db_ = 0;
            return;
        }
        connected_ = true;
    }

    bool Connected() const override { return connected_; }

    void Disconnect() override {
        if (db_) {
            ISC_STATUS_ARRAY status{};
            isc_detach_database(status, &db_);
        }
        db_ = 0;
        connected_ = false;
    }

private:
    isc_db_handle db_ = 0;
    bool connected_ = false;
};

}  // namespace

std::unique_ptr<TDbConnection> CreateFirebirdConnection() { return std::make_unique<TFirebirdConnection>(); }

}  // namespace nv
