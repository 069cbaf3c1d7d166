#pragma once

// Shared set-up of the web log-in window tests: the account window fixture
// with the real web windows installed, and a delegate that records what a
// page handed over.

#include "user/AccountWindowFixture.h"
#include "user/web/WebLogin.h"

#include <utility>
#include <vector>

namespace user_test {

template <class Delegate>
struct HandOverRecorder : Delegate {
    std::vector<std::pair<QString, std::uint64_t>> received;
    void urlLoginInfo(const QString& text, std::uint64_t platform) override { received.emplace_back(text, platform); }
};

class WebLoginFixture : public AccountWindowFixture {
protected:
    void SetUp() override
    {
        AccountWindowFixture::SetUp();
        WebLogin::install();
    }
    void TearDown() override
    {
        WebLogin::release();
        AccountWindowFixture::TearDown();
    }
};

} // namespace user_test
