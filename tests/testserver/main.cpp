// napster-test-server (installed as quendrix-test-server) [--port N] [--meta-port N] [--zero-digests]
// [--login-interval SECONDS] [--no-share-file]: the test server on loopback,
// for trying the client by hand. --zero-digests answers as servers without
// resume support do; --login-interval refuses a nick that logs in again
// sooner, as real servers do; --no-share-file refuses media files other than
// MP3 (10300) as servers without them do. Runs until interrupted.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/testserver/NapsterTestServer.h"

namespace {

bool ReadPort(const char* text, int* port)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > 65535)
        return false;
    *port = static_cast<int>(v);
    return true;
}

// The name it was started by: napster-test-server in a build tree,
// quendrix-test-server once installed.
const char* name = "napster-test-server";

int Usage()
{
    std::fprintf(stderr,
        "usage: %s [--port N] [--meta-port N] [--zero-digests] [--login-interval SECONDS] [--no-share-file]\n", name);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 0 && argv[0][0]) {
        const char* slash = std::strrchr(argv[0], '/');
        name = slash ? slash + 1 : argv[0];
    }
    int port = 8888;
    int metaPort = 8875;
    bool zeroDigests = false;
    int loginInterval = 0;
    bool shareFile = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            if (!ReadPort(argv[++i], &port))
                return Usage();
        } else if (std::strcmp(argv[i], "--meta-port") == 0 && i + 1 < argc) {
            if (!ReadPort(argv[++i], &metaPort))
                return Usage();
        } else if (std::strcmp(argv[i], "--zero-digests") == 0) {
            zeroDigests = true;
        } else if (std::strcmp(argv[i], "--no-share-file") == 0) {
            shareFile = false;
        } else if (std::strcmp(argv[i], "--login-interval") == 0 && i + 1 < argc) {
            // Seconds, read as a port is: up to 65535 (some 18 hours).
            if (!ReadPort(argv[++i], &loginInterval))
                return Usage();
        } else {
            return Usage();
        }
    }

    // Block the stop signals before the loop thread starts, so that only
    // sigwait below receives them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    napstertest::NapsterTestServer server;
    server.Configure([&](napstertest::WorldOptions& o) {
        o.zeroDigests = zeroDigests;
        o.loginIntervalMilliseconds = loginInterval * 1000;
        o.shareFile = shareFile;
    });
    server.AddChannel("Quendrix", "Channel of the test server");
    if (!server.Start(port, metaPort)) {
        std::fprintf(stderr, "%s: %s\n", name, server.StartError().c_str());
        return 1;
    }
    std::printf("Napster test server on 127.0.0.1:%d, meta-server on 127.0.0.1:%d\n", server.Port(), server.MetaPort());
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stop, &sig);
    server.Stop();
    std::printf("Stopped\n");
    return 0;
}
