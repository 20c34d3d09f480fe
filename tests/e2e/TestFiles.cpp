// Files for the scenarios: MP3 files, comparing and reading them.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/TestFiles.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace e2e {

bool MakeMp3(const std::string& path, int seconds, int kbps)
{
    // 44.1 kHz, 16 bits, stereo: 176400 bytes a second.
    std::string command = "head -c " + std::to_string(176400LL * seconds)
                          + " /dev/urandom | lame --quiet -r -s 44.1 --bitwidth 16 --cbr -b " + std::to_string(kbps)
                          + " - '" + path + "' 2>/dev/null";
    // The shell reports the status of lame, the last command in the pipe. The size check also
    // turns down an empty result.
    return std::system(command.c_str()) == 0 && FileSize(path) > 0;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool SameBytes(const std::string& a, const std::string& b)
{
    // ReadWhole cannot tell a missing file from an empty one, so two missing files would compare
    // equal without this check. Differing sizes also spare the reading.
    if (FileSize(a) < 0 || FileSize(a) != FileSize(b))
        return false;
    return ReadWhole(a) == ReadWhole(b);
}

long long FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

int FreeLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // The port is left at 0, so the system chooses a free one. The socket is closed before
    // returning so that the program under test can bind that port; 0 means failure.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

}  // namespace e2e
