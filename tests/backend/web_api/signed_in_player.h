#pragma once
// A test against the local backend as a newly registered player whose
// inventory the client's start-up has made, calling routes with its session.

#include <gtest/gtest.h>

#include <string>

#include "backend/local/local_backend.h"
#include "engine/http/form.h"
#include "engine/http/transfer.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/poll_transfers.h"

namespace test {

class SignedInPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.started);
        engine::http::Form form;
        form.AddField("data[reguid]", "");
        form.AddField("data[regtoken]", "");
        auto t = engine::http::Transfer::Post(
            server.local.BaseUrl() + "page=auth&act=reg&v=1.0.0&type=android", std::move(form));
        t->Send();
        ASSERT_TRUE(test::PollUntilDone(t));
        const backend::Json auth = backend::Json::parse(t->text());
        user = auth["user_id"].get<uint32_t>();
        session = "kxid=" + std::to_string(user) + "&kxkey=" + auth["key"].get<std::string>() + "&";
        // The account's state as the client's start-up makes it.
        Get("page=pl&act=inv");
    }

    backend::Json Get(const std::string& query) {
        auto t = engine::http::Transfer::Get(server.local.BaseUrl() + session + query);
        t->Send();
        EXPECT_TRUE(test::PollUntilDone(t)) << query;
        return backend::Json::parse(t->text(), nullptr, false);
    }
    backend::Store& Store() { return server.local.Api().State(); }
    int64_t Now() { return server.local.Api().Now(); }

    test::FreshEngine fresh;
    test::LocalBackendFixture server;
    uint32_t user = 0;
    std::string session;
};

}  // namespace test
