// A direct browse of 100,000 files beside the server browse of the same
// files. Two sessions log in to the test server on loopback: ann shares the
// files (announced to the server and kept for the direct list), bob lists
// them through the server (the anchor) and then straight from ann's client
// (GETLIST), alternating in one process.
//
//   direct_browse_bench [files]
// SPDX-License-Identifier: GPL-2.0-or-later
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchFigures.h"
#include "protocol/NapsterServer.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/ProgramPath.h"
#include "tests/support/TempDirectory.h"
#include "tests/testserver/NapsterTestServer.h"
#include "transfer/TransferManager.h"

namespace {

using bench::Clock;
using bench::Seconds;

struct Client {
    CTransferSettings settings;
    std::unique_ptr<CNapsterServer> session;
    std::unique_ptr<CTransferManager> manager;
};

std::unique_ptr<Client> MakeClient(napstertest::NapsterTestServer& server, const std::string& nick,
    const std::string& downloads)
{
    auto c = std::make_unique<Client>();
    c->settings.SetDownloadDirectory(testsupport::ProgramPath(downloads).c_str());
    c->settings.directBrowseSeconds = 30;
    CNapsterSettings s;
    c->session = std::make_unique<CNapsterServer>(s);
    c->manager = std::make_unique<CTransferManager>(*c->session, c->settings);
    int port = testsupport::FreePort();
    c->manager->StartUploadListener(port);
    c->session->Settings().listenPort = port;
    Estring text = ("127.0.0.1:" + std::to_string(server.Port())).c_str();
    if (!c->session->Connect(text) || !c->session->Login(nick.c_str(), "secret"))
        return nullptr;
    return c;
}

// Ann's files: told to the server as shares and kept by her session.
void ShareFiles(napstertest::NapsterTestServer& server, Client& ann, int files)
{
    for (int i = 0; i < files; ++i) {
        napstertest::SharedFile f;
        f.fileName =
            "C:\\music\\some artist\\album " + std::to_string(i / 12) + "\\track " + std::to_string(i) + ".mp3";
        f.size = 3000000 + i;
        f.md5 = "0123456789abcdef0123456789abcdef-" + std::to_string(f.size);
        f.bitRate = 128;
        f.frequency = 44100;
        f.length = 180 + i % 100;
        server.AddSharedFile("ann", f);
        const std::string payload =
            "\"" + f.fileName + "\" " + f.md5 + " " + std::to_string(f.size) + " 128 44100 " + std::to_string(f.length);
        ann.session->AddShared(f.fileName.c_str(), payload.c_str());
    }
}

double ServerBrowse(Client& bob, int files)
{
    auto start = Clock::now();
    if (!bob.session->ListUser("ann") || bob.session->Results().Count() != files)
        return -1;
    return Seconds(start);
}

double DirectBrowse(Client& bob, int files)
{
    auto start = Clock::now();
    if (!bob.manager->BrowseDirect("ann") || bob.session->Results().Count() != files)
        return -1;
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    // The sessions write their traces in the current directory.
    testsupport::TempDirectory sandbox("quendrix-browse-bench");
    if (!sandbox.Enter())
        return 1;
    const std::filesystem::path dir = sandbox.Root();
    std::filesystem::create_directories(dir / "downloads");
    int status = 0;
    napstertest::NapsterTestServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "test server did not start\n");
        return 1;
    }
    {
        auto ann = MakeClient(server, "ann", (dir / "downloads").string());
        auto bob = MakeClient(server, "bob", (dir / "downloads").string());
        if (!ann || !bob) {
            std::fprintf(stderr, "login failed\n");
            return 1;
        }
        ShareFiles(server, *ann, files);
        bench::Figure figure{"direct_browse_bench", "direct browse of " + std::to_string(files) + " files", "s",
            "anchor/own", ">= 1"};
        // One untimed browse first, so that every timed one starts from a
        // full result list, which each of the two throws away.
        if (ServerBrowse(*bob, files) < 0)
            std::fprintf(stderr, "first browse failed\n");
        for (int i = 0; i < bench::Runs(); ++i) {
            double viaServer = 0, direct = 0;
            if (i % 2 == 0) {
                viaServer = ServerBrowse(*bob, files);
                direct = DirectBrowse(*bob, files);
            } else {
                direct = DirectBrowse(*bob, files);
                viaServer = ServerBrowse(*bob, files);
            }
            if (viaServer < 0 || direct < 0) {
                std::fprintf(stderr, "browse failed: server %g, direct %g (%s)\n", viaServer, direct,
                    bob->session->ErrorText().Text());
                status = 1;
                break;
            }
            figure.Add(viaServer, direct, viaServer / direct);
        }
        figure.Print();
        bob->session->Disconnect();
        ann->session->Disconnect();
    }
    server.Stop();
    return status;
}
