#include "testing/RawHttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace testing_support {

int RawHttpClient::connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string RawHttpClient::exchange(int port, const std::string& raw)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return "<refused>";
    ::send(fd, raw.data(), raw.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    ssize_t n;
    // The loop stops when recv returns 0 because the server closed, or a negative value on error;
    // whatever arrived before that is returned.
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return answer;
}

std::string RawHttpClient::body(const std::string& answer)
{
    const size_t end = answer.find("\r\n\r\n");
    // Adding 4 steps past the CR LF CR LF that ends the head.
    return end == std::string::npos ? answer : answer.substr(end + 4);
}

} // namespace testing_support
