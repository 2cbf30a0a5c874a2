// The MySQL/MariaDB login through MariaDB Connector/C, always over TCP: a host "localhost" with a port
// means that port on the loopback address, never the local socket.
#include <mysql.h>

#include "engine/probes/db_client_libraries.h"
#include "engine/probes/db_connection.h"

namespace nv {

namespace {

// Connect reports failure through error_ and Connected(), not by its return. The handle exists
// only between a successful mysql_init and Disconnect, which also serves as the clean-up after a
// failed login.
class TMySqlConnection final : public TDbConnection {
public:
    ~TMySqlConnection() override { Disconnect(); }

    void Connect() override {
        Disconnect();
        error_.clear();
        InitMySqlLibrary();
        // Sets up the client library's per-thread data; mysql_thread_end in Disconnect is its
        // counterpart and acts on the calling thread, so both belong on the same thread.
        mysql_thread_init();
        mysql_ = mysql_init(nullptr);
        if (!mysql_) {
            error_ = "out of memory";
            return;
        }
        const unsigned timeout = static_cast<unsigned>(TimeoutS);
        const unsigned protocol = MYSQL_PROTOCOL_TCP;
        // Options must be set before connecting. The limit applies to connecting and to each read
        // and write separately, so a slow login can take longer than TimeoutS in total.
        mysql_optionsv(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        mysql_optionsv(mysql_, MYSQL_OPT_READ_TIMEOUT, &timeout);
        mysql_optionsv(mysql_, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
        mysql_optionsv(mysql_, MYSQL_OPT_PROTOCOL, &protocol);
        // An empty Database logs in without choosing one, and port 0 leaves the choice to the
        // library's default.
        if (!mysql_real_connect(mysql_, Host.c_str(), User.c_str(), Password.c_str(),
                                Database.empty() ? nullptr : Database.c_str(),
                                static_cast<unsigned>(Port > 0 ? Port : 0), nullptr, 0)) {
            // Copied before Disconnect, because the text belongs to the handle that mysql_close
            // frees.
            error_ = mysql_error(mysql_);
            Disconnect();
            return;
        }
        connected_ = true;
    }

    bool Connected() const override { return connected_; }

    void Disconnect() override {
        if (mysql_) {
            mysql_close(mysql_);
            mysql_thread_end();
        }
        mysql_ = nullptr;
        connected_ = false;
    }

private:
    MYSQL* mysql_ = nullptr;
    bool connected_ = false;
};

}  // namespace

std::unique_ptr<TDbConnection> CreateMySqlConnection() { return std::make_unique<TMySqlConnection>(); }

}  // namespace nv
