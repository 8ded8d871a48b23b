// The TLS-over-TCP server against another TLS implementation: the openssl
// command line (`openssl s_client`), run as a child process while the test
// services the server. It sends a framed message typed on its input, shows
// the server's certificate, and reports the alert of a refused handshake.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/transport/detail/frame_reader.h"
#include "engine/transport/server_identity.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/link_fixture.h"

extern char** environ;

namespace {

using namespace engine::transport;
using namespace std::chrono_literals;
using test::Bytes;
using test::Text;

struct ClientRun {
    bool exited = false;
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `openssl s_client` with `args` against the pair's server, `input` on
// its standard input, servicing the server (and the link it accepts, through
// `onLink`) until the child ends or `limit` passes.
ClientRun RunClient(test::LinkPair& pair, std::vector<std::string> args, const std::string& input,
                    const std::function<void()>& onLink, std::chrono::milliseconds limit = 20s) {
    ClientRun run;
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    args.insert(args.begin(), {"openssl", "s_client", "-connect", pair.Address()});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rv = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (rv != 0) {
        ADD_FAILURE() << "cannot run openssl: " << std::strerror(rv);
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        return run;
    }
    // The input goes at once (it is small) and stays open, so the client
    // does not end before the server has answered.
    if (::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        ADD_FAILURE() << "input not written";
    for (int fd : {out[0], err[0]})
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
    auto drain = [](int fd, std::string& into) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            into.append(buffer, static_cast<size_t>(n));
    };
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pair.server->Service();
        if (!pair.accepted)
            pair.accepted = pair.server->Accept();
        if (pair.accepted) {
            pair.accepted->Service();
            onLink();
        }
        drain(out[0], run.out);
        drain(err[0], run.err);
        if (::waitpid(pid, &run.status, WNOHANG) == pid) {
            run.exited = true;
            break;
        }
        pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        ::poll(p, 2, 1);
    }
    if (!run.exited) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &run.status, 0);
    }
    drain(out[0], run.out);
    drain(err[0], run.err);
    for (int fd : {in[1], out[0], err[0]})
        ::close(fd);
    return run;
}

std::string Framed(detail::FrameType type, std::string_view payload) {
    std::vector<uint8_t> frame;
    detail::AppendFrame(frame, type, 0, Bytes(payload));
    return Text(frame);
}

class OpensslClientTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    void SetUp() override {
        ASSERT_TRUE(pair.Listen(test::ServerSettingsFor(test::TestIdentity())));
    }
    test::LinkPair pair{LinkKind::TlsTcp, "127.0.0.1"};
};

TEST_F(OpensslClientTest, AFramedMessageTravelsBothWaysUnderThePinnedKey) {
    std::string got;
    bool answered = false;
    ClientRun run = RunClient(pair, {"-alpn", "rtmsg-tls/1", "-tls1_3", "-ign_eof", "-nocommands"},
                              Framed(detail::FrameType::Message, "hello from openssl"), [&] {
                                  ReceivedMessage message;
                                  if (!answered && pair.accepted->Receive(message)) {
                                      got = Text(message.bytes);
                                      answered = true;
                                      pair.accepted->Send(Bytes("hello from the server"), true);
                                      pair.accepted->Close(0, "done");
                                  }
                              });
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(got, "hello from openssl");
    EXPECT_NE(run.out.find(Framed(detail::FrameType::Message, "hello from the server")),
              std::string::npos);
    EXPECT_NE(run.out.find("ALPN protocol: rtmsg-tls/1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("TLSv1.3"), std::string::npos);
    // The certificate openssl saw holds the key our clients pin.
    size_t begin = run.out.find("-----BEGIN CERTIFICATE-----");
    size_t end = run.out.find("-----END CERTIFICATE-----");
    ASSERT_NE(begin, std::string::npos) << run.out;
    ASSERT_NE(end, std::string::npos);
    std::string error;
    auto seen = DescribeCertificate(
        run.out.substr(begin, end - begin + std::string_view("-----END CERTIFICATE-----").size()),
        &error);
    ASSERT_TRUE(seen) << error;
    EXPECT_EQ(seen->pinnedKeyHex, test::TestIdentity().pinnedKeyHex);
}

// A handshake the server refuses ends with the TLS alert that says why.
TEST_F(OpensslClientTest, RefusedHandshakesEndWithTheAlert) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        int alert;
    } cases[] = {
        {"another protocol", {"-alpn", "h2", "-tls1_3"}, 120},  // no_application_protocol
        {"no protocol named", {"-tls1_3"}, 120},                // no_application_protocol
        {"TLS 1.2", {"-alpn", "rtmsg-tls/1", "-tls1_2"}, 70},   // protocol_version
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pair.accepted.reset();
        std::vector<std::string> args = c.args;
        args.push_back("-nocommands");
        ClientRun run = RunClient(
            pair, args, "", [] {}, 10s);
        ASSERT_TRUE(run.exited) << run.err;
        EXPECT_NE(WEXITSTATUS(run.status), 0);
        EXPECT_NE(run.err.find("alert number " + std::to_string(c.alert)), std::string::npos)
            << run.err;
        EXPECT_EQ(pair.accepted, nullptr);
    }
}

}  // namespace
