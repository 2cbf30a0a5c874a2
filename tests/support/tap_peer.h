#pragma once
// The modem and paging terminal of tests/support/tap_peer.py on a pty pair, stopped by the destructor:
// Device() is the port to page through, Records() what came over the line as the peer saw it (one JSON
// object per command line, log-on, block and page). Header-only.
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

namespace nvtest {

class TapPeer {
public:
    // options: the peer's options as a JSON object ("busy", "nak_once", "rs", "silent", "password",
    // "ack_delay"). name tells two peers of one home apart.
    explicit TapPeer(const TempHome& home, const std::string& options = "{}", const std::string& name = "tap")
        : records_(home.File(name + "_records.jsonl")) {
        const std::string deviceFile = home.File(name + "_device");
        server_ = std::make_unique<ChildServer>(
            std::vector<std::string>{"/usr/bin/python3", "-u", std::string(NV_SOURCE_DIR) + "/tests/support/tap_peer.py",
                                     deviceFile, records_, options},
            home.File(name + "_peer.log"));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(deviceFile) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(deviceFile);
        std::getline(in, device_);
    }
    bool Ok() const { return !device_.empty(); }
    const std::string& Device() const { return device_; }

    std::vector<QJsonObject> Records() const {
        std::vector<QJsonObject> out;
        std::ifstream in(records_);
        std::string line;
        while (std::getline(in, line))
            out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
        return out;
    }
    // The records that carry key, in order.
    std::vector<QJsonObject> With(const char* key) const {
        std::vector<QJsonObject> out;
        for (const QJsonObject& r : Records())
            if (r.contains(key)) out.push_back(r);
        return out;
    }

private:
    std::string records_;
    std::string device_;
    std::unique_ptr<ChildServer> server_;
};

}  // namespace nvtest
