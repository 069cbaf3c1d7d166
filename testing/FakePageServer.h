#pragma once

#include "testing/FakeHttpServer.h"

#include <map>
#include <string>
#include <vector>

namespace testing_support {

// Web pages on 127.0.0.1, by path ("/login"); any other path is a 404 page.
class FakePageServer {
public:
    explicit FakePageServer(std::map<std::string, std::string> pages);

    // "http://127.0.0.1:<port><path>"
    std::string url(const std::string& path) const;
    std::vector<HttpRequest> requests() const { return http_.requests(); }
    size_t requestsFor(const std::string& path) const;

    // A page whose head runs the script.
    static std::string page(const std::string& headScript, const std::string& body = "");

private:
    HttpReply serve(const HttpRequest& request) const;

    std::map<std::string, std::string> pages_;
    FakeHttpServer http_;
};

} // namespace testing_support
