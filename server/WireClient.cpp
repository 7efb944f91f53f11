/*
 * Runs one client connection over a non-blocking socket, made to look blocking by polling against
 * a deadline. Connect comes first and the keys after it, since Connect passes through Close, which
 * resets the scrambler. Outgoing messages become a scrambled frame that SendRaw writes out;
 * incoming bytes gather in m_in until Receive can cut a whole frame from them. Call joins both
 * directions, and Version does so on a connection of its own.
 */
#include "server/WireClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "server/GameRules.h"
#include "server/Launch.h"

namespace catsrv {

namespace {
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

WireClient::~WireClient() {
    Close();
}

void WireClient::Close() {
    // May run again after a close: the descriptor is -1 by then, so a number the system has since
    // reused is not closed by mistake.
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    m_in.clear();
    m_crypto.Reset();
}

bool WireClient::Connect(const std::string& host, int port, int timeoutMs) {
    Close();
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    int rc = connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (rc != 0 && errno != EINPROGRESS) {
        Close();
        return false;
    }
    // A non-blocking connect usually answers EINPROGRESS. Writability marks the end of the
    // attempt, good or bad, and SO_ERROR then tells which.
    pollfd p{m_fd, POLLOUT, 0};
    if (poll(&p, 1, timeoutMs) != 1) {
        Close();
        return false;
    }
    int err = 0;
    socklen_t len = sizeof err;
    getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) {
        Close();
        return false;
    }
    int one = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

bool WireClient::SendRaw(const std::vector<uint8_t>& bytes) {
    size_t off = 0;
    // One deadline for the whole buffer, looked at only when the socket would block. After a false
    // return part of the bytes may already be sent.
    int64_t end = NowMs() + 3000;
    while (off < bytes.size() && m_fd >= 0) {
        ssize_t n = send(m_fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n > 0) {
            off += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (NowMs() > end) return false;
            pollfd p{m_fd, POLLOUT, 0};
            poll(&p, 1, 50);
            continue;
        }
        return false;
    }
    return off == bytes.size();
}

bool WireClient::Send(const JsonData& msg) {
    std::vector<uint8_t> frame;
    EncodeFrame(msg, m_crypto, frame);
    return SendRaw(frame);
}

Tree WireClient::Receive(int timeoutMs) {
    int64_t end = NowMs() + timeoutMs;
    for (;;) {
        // Buffer first, socket second: one recv may bring several frames, and the later ones must
        // come out without new bytes arriving. With a 4-byte head and a 10-byte body, 13 buffered
        // bytes wait and 14 give a message.
        if (!m_in.empty()) {
            NetFrameHead h = NetJsonMsg::readHead(m_in.data(), m_in.size());
            if (h.headLen > 0 && m_in.size() - h.headLen >= static_cast<size_t>(h.bodyLen)) {
                uint8_t* body = m_in.data() + h.headLen;
                // Works in place inside m_in, so the frame is erased right after and cannot pass
                // through the scrambler twice.
                m_crypto.d_buffer(body, 0, h.bodyLen);
                Tree t = DecodeBody(body, h.bodyLen);
                m_in.erase(m_in.begin(), m_in.begin() + h.headLen + h.bodyLen);
                return t;
            }
        }
        if (m_fd < 0) return nullptr;
        int64_t left = end - NowMs();
        if (left <= 0) return nullptr;
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        uint8_t buf[65536];
        ssize_t n = recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            // Only the descriptor goes: Close() would also empty m_in and reset the scrambler,
            // which the buffered frames still need.
            close(m_fd);
            m_fd = -1;
            continue;  // frames already read are still handed out
        }
        m_in.insert(m_in.end(), buf, buf + n);
    }
}

Tree WireClient::Call(const JsonData& msg, int replyId, std::vector<Tree>* pushes, int timeoutMs) {
    if (!Send(msg)) return nullptr;
    // Every push that arrives first uses up this same time, so a stream of them cannot prolong the
    // wait. Without `pushes` they are dropped.
    int64_t end = NowMs() + timeoutMs;
    for (;;) {
        int64_t left = end - NowMs();
        if (left <= 0) return nullptr;
        Tree t = Receive(static_cast<int>(left));
        if (!t) return nullptr;
        if (MessageId(*t) == replyId) return t;
        if (pushes) pushes->push_back(std::move(t));
    }
}

bool WireClient::WaitClosed(int timeoutMs) {
    int64_t end = NowMs() + timeoutMs;
    while (m_fd >= 0) {
        int64_t left = end - NowMs();
        if (left <= 0) return false;
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        // Whatever arrives is read and thrown away, not put in m_in, because the end of the stream
        // (n == 0) shows only after the pending data. A reset counts as closed too.
        uint8_t buf[4096];
        ssize_t n = recv(m_fd, buf, sizeof buf, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            close(m_fd);
            m_fd = -1;
        }
    }
    return true;
}

std::optional<VersionKeys> WireClient::Version(const std::string& host, int launchPort,
                                               const std::string& ver) {
    WireClient c;
    if (!c.Connect(host, launchPort)) return std::nullopt;
    Tree req = NewMessage(VERSION);
    req->Set("ver", ver);
    req->Set("cid", 8002);
    req->Set("os", "test");
    req->Set("rd", "12345");
    Tree reply = c.Call(*req, VERSION);
    if (!reply) return std::nullopt;
    JsonData* code = nullptr;
    // A missing "code" is refused like a non-zero one, so keys are read only from an accepted
    // reply.
    if (!reply->TryGetValue("code", code) || code->toInt() != 0) return std::nullopt;
    VersionKeys k;
    for (int i = 0; i < 16; ++i) {
        k.sa1[i] = reply->Get("sa1")->At(i)->toByte();
        k.sa2[i] = reply->Get("sa2")->At(i)->toByte();
    }
    k.ip = reply->Get("ip")->ToString();
    k.port = reply->Get("port")->toInt();
    return k;
}

Tree EnterRequest(const std::string& acc, bool baseinfo, bool taskinfo, bool playinfo) {
    Tree t = NewMessage(ENTER_GAME);
    t->Set("timestamp", 12345);
    t->Set("lang", 2);
    t->Set("acc", acc);
    t->Set("cid", 8002);
    t->Set("baseinfo", baseinfo);
    t->Set("taskinfo", taskinfo);
    t->Set("playinfo", playinfo);
    return t;
}

Tree SampleAllInfo(const std::string& gold, const std::vector<int>& cats, int64_t diamond) {
    Tree t = NewObject();
    t->Set("gid", static_cast<int64_t>(1234567));
    t->Set("name", "Tester");
    t->Set("Level", 3);
    t->Set("Exp", static_cast<int64_t>(40));
    t->Set("gold", gold);
    t->Set("diamond", diamond);
    t->Set("ProfitPersentList", NewArray());
    t->Set("PriceReductionList", NewArray());
    // The last cat serves as the current one and, below, as the highest level, so list them in
    // rising order: {1, 2, 5} gives 5 for both, with Guids "1000" to "1002". No cats gives 0 here
    // and 1 for CurrentMaxLv.
    t->Set("CurCatid", cats.empty() ? 0 : cats.back());
    t->Set("AirdropCatIdList", NewArray());
    Tree list = NewArray();
    for (size_t i = 0; i < cats.size(); ++i) {
        Tree c = NewObject();
        c->Set("Guid", std::to_string(1000 + i));
        c->Set("Index", static_cast<int32_t>(i));
        c->Set("CatId", cats[i]);
        list->Add(std::move(c));
    }
    t->Set("CatAllDataList", std::move(list));
    t->Set("SpeedUpAllTime", static_cast<int64_t>(0));
    t->Set("SaveTime", static_cast<int64_t>(1700000000));
    t->Set("ProfitPersent", 0.0);
    t->Set("ProfitSpeedUp", 1.5);
    t->Set("CurrentMaxLv", cats.empty() ? 1 : cats.back());
    t->Set("ShopBuyNumList", NewArray());
    t->Set("taskrftime", static_cast<int64_t>(0));
    t->Set("guide", 1);
    t->Set("iscreate", 1);
    t->Set("worshipCatid", 0);
    t->Set("autotime", 0);
    t->Set("finishAutoTime", static_cast<int64_t>(0));
    return t;
}

}  // namespace catsrv
