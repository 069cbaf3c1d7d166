#pragma once

#include <string>

namespace testing_support {

// Talks to a server on 127.0.0.1 byte for byte, so tests of the fake servers
// see exactly what goes over the wire.
class RawHttpClient {
public:
    // A connected socket, or -1 when nothing listens on the port.
    static int connectTo(int port);
    // Sends the raw bytes and reads until the server closes the connection;
    // "<refused>" when nothing listens.
    static std::string exchange(int port, const std::string& raw);
    // The part of an answer after its head; the whole answer when it has no head.
    static std::string body(const std::string& answer);
};

} // namespace testing_support
