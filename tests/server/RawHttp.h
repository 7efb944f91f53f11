// One HTTP request to a server on loopback written byte for byte, for the tests of the servers'
// HTTP ends: no client library tidies the path or the headers first.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

namespace catsrv::test {

struct Answer {
    int status = 0;
    std::string body;
};

// One request written byte for byte (no client tidies the path), read to the end.
inline Answer Raw(int port, const std::string& requestLine, const std::string& extra = "") {
    Answer a;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return a;
    }
    const std::string req =
        requestLine + "\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n";
    (void)!write(fd, req.data(), req.size());
    std::string got;
    char buf[65536];
    for (int i = 0; i < 10000; ++i) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    if (got.rfind("HTTP/1.1 ", 0) == 0) a.status = std::stoi(got.substr(9, 3));
    if (auto end = got.find("\r\n\r\n"); end != std::string::npos) a.body = got.substr(end + 4);
    return a;
}

}  // namespace catsrv::test
