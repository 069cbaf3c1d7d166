/*
 * Scripts the reply of a test update server. setReply and setDocument replace the stored reply
 * under a mutex, and handle, run on the server's threads, copies it under the same mutex for GET
 * requests of "/update.json" while answering 404 text otherwise. document builds a JSON object
 * from optional string members, each escaped by quoted.
 */
#include "testing/FakeUpdateServer.h"

#include <cstdio>

namespace testing_support {

namespace {
constexpr char kDocumentPath[] = "/update.json";
}

FakeUpdateServer::FakeUpdateServer() : server_([this](const HttpRequest& request) { return handle(request); }) {}

std::string FakeUpdateServer::url() const
{
    return server_.baseUrl() + kDocumentPath;
}

void FakeUpdateServer::setReply(HttpReply reply)
{
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
}

void FakeUpdateServer::setDocument(const std::string& version, const std::optional<std::string>& info,
                                   const std::optional<std::string>& download)
{
    HttpReply reply;
    reply.body = document(version, info, download);
    setReply(std::move(reply));
}

HttpReply FakeUpdateServer::handle(const HttpRequest& request) const
{
    // Any other method or path gets a 404 without touching the scripted reply, yet the server
    // still records the request, so it counts.
    if (request.method != "GET" || request.path != kDocumentPath) {
        HttpReply missing;
        missing.status = 404;
        missing.body = "not found";
        missing.contentType = "text/plain";
        return missing;
    }
    std::lock_guard lock(mutex_);
    // A copy taken under the lock, so a concurrent setReply cannot change the reply halfway
    // through.
    return reply_;
}

std::string FakeUpdateServer::quoted(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string FakeUpdateServer::document(const std::optional<std::string>& version, const std::optional<std::string>& info,
                                       const std::optional<std::string>& download)
{
    std::string body = "{";
    auto member = [&](const char* name, const std::optional<std::string>& value) {
        if (!value)
            return;
        // Before the first present member the body holds only "{", so a separator goes before
        // every later one: version "2.1" and download "" alone give {"version": "2.1", "download":
        // ""}.
        if (body.size() > 1)
            body += ", ";
        body += quoted(name) + ": " + quoted(*value);
    };
    member("version", version);
    member("info", info);
    member("download", download);
    return body + "}";
}

} // namespace testing_support
