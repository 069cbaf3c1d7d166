#pragma once

#include "testing/FakeHttpServer.h"

#include <mutex>
#include <optional>
#include <string>

namespace testing_support {

// The update server on 127.0.0.1: serves the update document at
// "/update.json", as scripted, and counts the requests.
class FakeUpdateServer {
public:
    FakeUpdateServer();

    // The document's address on this server.
    std::string url() const;
    std::size_t requestCount() const { return server_.requests().size(); }

    // Serves exactly this reply from now on.
    void setReply(HttpReply reply);
    // Serves a document with these members (absent ones left out).
    void setDocument(const std::string& version, const std::optional<std::string>& info,
                     const std::optional<std::string>& download);

    // A JSON object with string members in the given order; absent ones left out.
    static std::string document(const std::optional<std::string>& version, const std::optional<std::string>& info,
                                const std::optional<std::string>& download);
    // A JSON string literal of text.
    static std::string quoted(const std::string& text);

private:
    HttpReply handle(const HttpRequest& request) const;

    mutable std::mutex mutex_;
    HttpReply reply_;
    // Last: its threads call handle(), so it starts after and stops before the rest.
    FakeHttpServer server_;
};

} // namespace testing_support
