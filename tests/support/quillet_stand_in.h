#pragma once
// A stand-in for a tessaly window on the message bus: accepts a log hand-over only when the sender's
// handle is its own (non-zero) and the record has its full size, as the real receiver does, and keeps
// what it accepted.
#include <mutex>
#include <string>
#include <vector>

#include "core/base/log_handover_record.h"
#include "platform/msgbus.h"

namespace nvtest {

class QuilletStandIn {
public:
    QuilletStandIn(const std::string& name, uint64_t handle, std::vector<std::string> folders)
        : handle_(handle),
          server_(name, nv::MsgBusWithResult{},
                  [this](uint32_t id, const std::string& body) -> int64_t { return Receive(id, body); },
                  std::move(folders)) {}

    std::vector<nv::LogHandoverRecord> Accepted() {
        std::lock_guard<std::mutex> lock(m_);
        return accepted_;
    }
    unsigned Offers() {
        std::lock_guard<std::mutex> lock(m_);
        return offers_;
    }

private:
    int64_t Receive(uint32_t id, const std::string& body) {
        std::lock_guard<std::mutex> lock(m_);
        ++offers_;
        nv::CopyDataPacket p;
        nv::LogHandoverRecord r;
        if (id != nv::kMsgCopyData || !nv::DecodeCopyData(body, p) || p.wParam == 0 || p.wParam != handle_ ||
            !nv::DecodeLogHandoverRecord(p.data, r))
            return 0;
        accepted_.push_back(r);
        return nv::kCopyDataAccepted;
    }

    uint64_t handle_;
    std::mutex m_;
    unsigned offers_ = 0;
    std::vector<nv::LogHandoverRecord> accepted_;
    nv::MsgBusServer server_;  // last: stops before the members it uses go
};

}  // namespace nvtest
