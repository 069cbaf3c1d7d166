/*
 * Serves fixed HTML pages by exact path through a FakeHttpServer whose handler looks each
 * request's path up in the page map and answers a 404 page for any other path; per-path counts
 * come from the server's request record.
 */
#include "testing/FakePageServer.h"

namespace testing_support {

// pages_ is declared before http_, so the map is filled before any server thread can call serve.
FakePageServer::FakePageServer(std::map<std::string, std::string> pages)
    : pages_(std::move(pages)), http_([this](const HttpRequest& request) { return serve(request); })
{
}

std::string FakePageServer::url(const std::string& path) const
{
    return http_.baseUrl() + path;
}

size_t FakePageServer::requestsFor(const std::string& path) const
{
    size_t count = 0;
    // Requests count by path alone: "/login?x=1" counts for "/login".
    for (const HttpRequest& request : http_.requests())
        count += request.path == path;
    return count;
}

std::string FakePageServer::page(const std::string& headScript, const std::string& body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script>" + headScript + "</script></head><body>"
           + body + "</body></html>";
}

HttpReply FakePageServer::serve(const HttpRequest& request) const
{
    const auto found = pages_.find(request.path);
    if (found == pages_.end())
        return {404, "<!DOCTYPE html><html><body>Not found</body></html>", "text/html"};
    return {200, found->second, "text/html; charset=utf-8"};
}

} // namespace testing_support
