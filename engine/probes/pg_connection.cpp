// The PostgreSQL login through libpq. Each field goes in as its own keyword (never as one connection
// string), so a field such as a database "x sslmode=disable" stays one name and cannot add options.
#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <chrono>

#include "engine/probes/db_connection.h"

namespace nv {

namespace {

class TPgConnection final : public TDbConnection {
public:
    ~TPgConnection() override { Disconnect(); }

    void Connect() override {
        Disconnect();
        error_.clear();
        const std::string port = Port > 0 ? std::to_string(Port) : std::string();
        const std::string timeout = std::to_string(TimeoutS);
        const char* keys[8];
        const char* values[8];
        int n = 0;
        auto add = [&](const char* key, const std::string& value) {
            if (value.empty()) return;
            keys[n] = key;
            values[n] = value.c_str();
            ++n;
        };
        add("host", Host);
        add("port", port);
        add("dbname", Database);
        add("user", User);
        add("password", Password);
        add("connect_timeout", timeout);
        keys[n] = nullptr;
        values[n] = nullptr;
        conn_ = PQconnectStartParams(keys, values, 0);
        if (!conn_) {
            error_ = "out of memory";
            return;
        }
        // Polled by hand so that the whole login (also a server that never answers) ends in time and
        // when the program stops.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutS);
        PostgresPollingStatusType state = PGRES_POLLING_WRITING;
        while (PQstatus(conn_) != CONNECTION_BAD) {
            if (state == PGRES_POLLING_OK) {
                connected_ = true;
                return;
            }
            if (state == PGRES_POLLING_FAILED) break;
            pollfd pfd{PQsocket(conn_), static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
            bool ready = false;
            while (!ready) {
                if (Stop && Stop()) {
                    error_ = "stopped";
                    Disconnect();
                    return;
                }
                if (std::chrono::steady_clock::now() >= deadline) {
                    error_ = "time-out";
                    Disconnect();
                    return;
                }
                const int r = ::poll(&pfd, 1, 100);
                if (r < 0 && errno != EINTR) break;
                ready = r != 0;
            }
            state = PQconnectPoll(conn_);
        }
        error_ = PQerrorMessage(conn_);
        Disconnect();
    }

    bool Connected() const override { return connected_; }

    void Disconnect() override {
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        connected_ = false;
    }

private:
    PGconn* conn_ = nullptr;
    bool connected_ = false;
};

}  // namespace

std::unique_ptr<TDbConnection> CreatePgConnection() { return std::make_unique<TPgConnection>(); }

}  // namespace nv
