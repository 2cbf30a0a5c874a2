// The program upgrade of the agent manager: the new program file goes to each selected agent on one
// stream socket, announced by an "UpgradeCode" request, then as raw bytes, then its MD5 digest under the
// session key of that agent's request.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nettle/md5.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "agenttools/manager/agent_manager.h"
#include "agenttools/manager/operation_log.h"
#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/exceptions.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "engine/agent/agent_protocol.h"

namespace nv::mgr {

namespace {

constexpr size_t kBlockSize = 1024;

// The program file, read from its start for every agent; the digest is taken on the first full pass.
class TUpgradeFile {
public:
    explicit TUpgradeFile(const std::string& path) : path_(path) {
        // Only a regular file has the size announced to the agents: a FIFO would hold the window until a
        // writer came, and a device such as /dev/zero has no size and never ends. Either is refused
        // unread, with the reason.
        try {
            fd_ = OpenRegularFile(path, O_RDONLY);
        } catch (const ENotRegularFile& e) {
            throw EInOutError("Cannot open file " + path + "\r\n" + e.what());
        }
        if (fd_ < 0) throw EInOutError("Cannot open file " + path + "\r\n" + std::strerror(errno));
        struct stat st{};
        if (::fstat(fd_, &st) != 0) throw EInOutError("Cannot open file " + path + "\r\n" + std::strerror(errno));
        size_ = st.st_size;
        modified_ = UnixToDateTime(st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec));
    }
    ~TUpgradeFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    TUpgradeFile(const TUpgradeFile&) = delete;
    TUpgradeFile& operator=(const TUpgradeFile&) = delete;

    int64_t Size() const { return size_; }
    TDateTime Modified() const { return modified_; }
    const std::optional<std::string>& Digest() const { return digest_; }

    // Hands exactly Size() bytes from the start to send in blocks; a file that ended early (it shrank
    // since the size was announced) or cannot be read is an EInOutError.
    template <class Send>
    void ReadAll(Send&& send, TUpgradeStats& stats) {
        ++stats.FileReads;
        const bool digesting = !digest_;
        md5_ctx ctx;
        if (digesting) md5_init(&ctx);
        if (::lseek(fd_, 0, SEEK_SET) < 0) Fail();
        char block[kBlockSize];
        int64_t sent = 0;
        while (sent < size_) {
            const size_t want = static_cast<size_t>(std::min<int64_t>(kBlockSize, size_ - sent));
            size_t got = 0;
            while (got < want) {
                const ssize_t n = ::read(fd_, block + got, want - got);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) Fail();
                if (n == 0) throw EInOutError("Read beyond end of file " + path_);
                got += static_cast<size_t>(n);
            }
            if (digesting) md5_update(&ctx, got, reinterpret_cast<const uint8_t*>(block));
            sent += static_cast<int64_t>(got);
            send(std::string(block, got), sent);
        }
        if (digesting) {
            std::string d(MD5_DIGEST_SIZE, '\0');
            md5_digest(&ctx, MD5_DIGEST_SIZE, reinterpret_cast<uint8_t*>(d.data()));
            digest_ = d;
            ++stats.DigestsComputed;
        }
    }

private:
    [[noreturn]] void Fail() { throw EInOutError(std::string(std::strerror(errno)) + ": " + path_); }

    std::string path_;
    int fd_ = -1;
    int64_t size_ = 0;
    TDateTime modified_ = 0;
    std::optional<std::string> digest_;
};

std::string ReplyResult(const OxaResult& r) {
    if (!r.Ok()) return r.ErrorText;
    return AgentReplyText(r.ReplyText) + ": " + Trim(AgentReplyLine(r.ReplyText, 2, false));
}

}  // namespace

void TAgentManager::UpgradeSelected(const std::vector<int32_t>& selected) {
    const std::vector<int32_t> ids = InListOrder(selected);
    if (ids.empty()) return;
    OpenDialogRequest request;
    request.title = "Select new executable module to upgrade OXA";
    // The agent's program is "oxa", with no extension to filter by or to add to a typed name.
    request.filter = "Agent program|oxa|All files|*";
    request.fileMustExist = true;
    std::string fileName;
    if (!CurrentPrompt().OpenDialog(request, fileName)) return;
    if (CurrentPrompt().MessageDlg(std::to_string(ids.size()) + " agent(s) will be replaced by " + fileName +
                                       " application. Are you sure?",
                                   TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    Upgrade(ids, fileName);
}

TUpgradeStats TAgentManager::Upgrade(const std::vector<int32_t>& selected, const std::string& fileName) {
    TUpgradeStats stats;
    const std::vector<int32_t> ids = InListOrder(selected);
    TSyncSocket socket(TSyncSocket::kStream);
    std::optional<TUpgradeFile> file;
    try {
        file.emplace(fileName);
    } catch (const std::exception& e) {
        CurrentPrompt().MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
        return stats;
    }
    TTextLog quiet;
    TOperationLog& log = Log ? *Log : quiet;
    log.Open("Code upgrading for " + std::to_string(ids.size()) + " agent(s)", file->Size());
    if (View) View->Busy(true);
    for (int32_t id : ids) {
        const TOXARec* rec = list_.FindByID(id);
        if (!rec) continue;
        const TOXARec agent = *rec;
        log.SetProgress(0);
        log.AddLine("Send request to " + agent.Name + " .. ");
        try {
            socket.Connect(agent.Address, agent.Port, AgentTimeoutMs(agent.Timeout));
            const std::string text = "UpgradeCode\n" + std::to_string(file->Size()) + "\n" +
                                     AgentDateText(file->Modified()) + "\n" + "\r";
            const AgentRequestPacket packet = BuildAgentRequest(agent.Password, text);
            socket.SendText(packet.Packet);
            const OxaResult first = ReceiveAgentReply(socket, agent.Timeout, packet.SessionKey);
            const int code = first.Ok() ? AgentReplyCode(first.ReplyText) : 0;
            if (!first.Ok() || code < 200 || code > 299) {
                log.AppendToLastLine("Error: " + (first.Ok() ? AgentReplyText(first.ReplyText) : first.ErrorText));
                socket.Close();
                Idle();
                continue;
            }
            log.AppendToLastLine("Init Ok. File transferring .. ");
            file->ReadAll(
                [&](const std::string& block, int64_t position) {
                    socket.SendText(block);
                    log.SetProgress(position);
                },
                stats);
            socket.SendText(AgentEncrypt(*file->Digest(), packet.SessionKey, 0));
            log.AppendToLastLine(ReplyResult(ReceiveAgentReply(socket, agent.Timeout, packet.SessionKey)));
        } catch (const EInOutError& e) {
            log.AddLine(std::string("Fatal error: ") + e.what());
            socket.Close();
            break;
        } catch (const std::exception& e) {
            log.AppendToLastLine(e.what());
        }
        socket.Close();
        Idle();
    }
    if (View) View->Busy(false);
    log.AddLine("Done");
    return stats;
}

}  // namespace nv::mgr
