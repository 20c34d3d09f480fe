// The TCP socket: connect, listen, accept, send and receive with time-outs.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/NetTcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "net/SocketErrorText.h"

namespace {

// Wraps one IPv4 TCP socket for connecting, listening and moving bytes or text lines. Failures are
// turned into socket error codes, which Fail keeps in lastError. A time-out other than 0 bounds
// each single wait through WaitReady; with 0 the calls simply block. ReadLine reads ahead into
// lineBuffer, and Receive hands out what is left there before it turns to the socket, so lines and
// raw data can be mixed. Accept and Close may run on different threads and settle their order
// through acceptGuard and the flags closed and accepting.
int NewSocket(int& error)
{
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    error = s < 0 ? SocketErrorFromErrno(errno) : 0;
    return s;
}

int CloseHandle(int s) { return ::close(s) == 0 ? 0 : SocketErrorFromErrno(errno); }

// Digits and dots in any arrangement pass, and so would an empty text, which Resolve turns away
// beforehand.
bool IsDottedText(const char* text)
{
    for (const char* p = text; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || *p == '.'))
            return false;
    return true;
}

}  // namespace

// A failure here shows only in lastError and a negative handle; Connect and Listen then try to
// make a socket again.
NetTcpSocket::NetTcpSocket()
{
    int error = 0;
    handle = NewSocket(error);
    lastError = error;
}

// Takes over an open descriptor, such as one from accept4; the destructor closes it.
NetTcpSocket::NetTcpSocket(int existingHandle) : handle(existingHandle) {}

NetTcpSocket::~NetTcpSocket()
{
    if (handle >= 0) {
        ::shutdown(handle, SHUT_RDWR);
        ::close(handle);
    }
}

// Passing 0 clears an earlier error, so methods can end with Fail(0) to report success.
int NetTcpSocket::Fail(int error)
{
    lastError = error;
    return error;
}

// Waits at most timeout seconds for one of the events. An error or hang-up on the socket also
// counts as ready and gives 0, so the caller's next socket call fetches the real reason. A signal
// starts the full wait again. Callers come here only with a time-out other than 0, since poll
// would return at once with 0.
int NetTcpSocket::WaitReady(short events)
{
    // poll skips a negative descriptor and would just sit out the time-out.
    if (handle < 0)
        return SocketErrorFromErrno(EBADF);
    pollfd p{handle, events, 0};
    for (;;) {
        int n = ::poll(&p, 1, timeout * 1000);
        if (n > 0)
            return 0;
        if (n == 0)
            return SocketTimedOut;
        if (errno != EINTR)
            return SocketErrorFromErrno(errno);
    }
}

int NetTcpSocket::Resolve(const char* hostText, uint8_t address[4])
{
    const char* text = hostText ? hostText : "";
    if (*text == '\0')
        return Fail(SocketHostNotFound);

    if (IsDottedText(text)) {
        // Parts that the text lacks stay 0: "10.1" fills the first two bytes and leaves the last
        // two. Anything after a fourth part is ignored.
        std::memset(address, 0, 4);
        const char* p = text;
        for (int i = 0; i < 4; ++i) {
            address[i] = static_cast<uint8_t>(ToInt(p) & 0xFF);
            const char* dot = std::strchr(p, '.');
            if (!dot)
                break;
            p = dot + 1;
        }
        return Fail(0);
    }

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    int result = ::getaddrinfo(text, nullptr, &hints, &answer);
    if (result != 0)
        return Fail(SocketErrorFromResolver(result));
    // The hints ask for AF_INET alone, which makes this cast valid. Only the first answer is used.
    // Its bytes are in network order, so address[0] is the leftmost part, just as in the dotted
    // branch.
    const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(answer->ai_addr);
    std::memcpy(address, &in->sin_addr.s_addr, 4);
    ::freeaddrinfo(answer);
    return Fail(0);
}

int NetTcpSocket::Connect(const char* hostText, int portNumber)
{
    host = hostText;
    port = portNumber;
    // A port that does not fit 16 bits would quietly reach another port.
    if (portNumber < 0 || portNumber > 65535)
        return Fail(SocketAddressNotAvailable);
    // Resolving comes before the handle is touched, so a failed lookup leaves the socket as it
    // was.
    int error = Resolve(hostText, remoteAddress);
    if (error != 0)
        return error;

    if (handle < 0) {
        handle = NewSocket(error);
        if (handle < 0)
            return Fail(error);
    }
    // Unread bytes of an earlier connection must not appear at the start of this one.
    buffered = 0;
    position = 0;

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(portNumber));
    std::memcpy(&to.sin_addr.s_addr, remoteAddress, 4);

    // Connect without blocking so that a host that never answers costs at
    // most the time-out, like every other wait here.
    int flags = ::fcntl(handle, F_GETFL);
    if (timeout != 0)
        ::fcntl(handle, F_SETFL, flags | O_NONBLOCK);
    int result = ::connect(handle, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (result != 0 && (errno == EINPROGRESS || errno == EINTR) && timeout != 0) {
        // Writable means only that the attempt has ended, not that it succeeded; SO_ERROR holds
        // the outcome. An interrupted connect also carries on in the background, so it is waited
        // for here and not called again.
        error = WaitReady(POLLOUT);
        if (error == 0) {
            int soError = 0;
            socklen_t length = sizeof soError;
            if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &soError, &length) != 0)
                soError = errno;
            error = SocketErrorFromErrno(soError);
        }
    } else if (result != 0) {
        error = SocketErrorFromErrno(errno);
    }
    // Restores the blocking mode, which Send and Receive count on when timeout is 0, as they then
    // pass no MSG_DONTWAIT.
    if (timeout != 0)
        ::fcntl(handle, F_SETFL, flags);

    if (error != 0) {
        ::close(handle);
        // A negative handle makes the next Connect start with a fresh socket and keeps the
        // destructor from closing this number a second time.
        handle = -1;
        return Fail(error);
    }
    return Fail(0);
}

// Returns 0 only once all bytes are handed to the system. The time-out applies to each wait, so a
// slow but steady transfer may take longer in total. After an error, part of the data may already
// have gone out.
int NetTcpSocket::Send(const void* bytes, int length)
{
    const char* data = static_cast<const char*>(bytes);
    int sent = 0;
    while (sent < length) {
        if (timeout != 0) {
            int error = WaitReady(POLLOUT);
            if (error != 0)
                return Fail(error);
        }
        // MSG_NOSIGNAL: a peer that went away must give an error, not SIGPIPE.
        // MSG_DONTWAIT: readiness only promises room for some bytes; a
        // blocking send of the rest would wait for a stalled peer for ever.
        int flags = MSG_NOSIGNAL | (timeout != 0 ? MSG_DONTWAIT : 0);
        ssize_t n = ::send(handle, data + sent, static_cast<size_t>(length - sent), flags);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return Fail(SocketErrorFromErrno(errno));
        }
        // With 1000 bytes to send and 600 taken, the next round offers the 400 from offset 600.
        sent += static_cast<int>(n);
    }
    return 0;
}

// Delivers what is available, up to size bytes, and not necessarily all of them; ReceiveAll is the
// one that insists on the full length.
int NetTcpSocket::Receive(void* destination, int size, int* received)
{
    if (received)
        *received = 0;
    if (size <= 0)
        return 0;
    // Bytes that ReadLine read ahead come first, or the stream would lose its order. With 3 left
    // and 10 asked for, the caller gets 3 and the socket is not touched.
    if (position < buffered) {
        int take = buffered - position < size ? buffered - position : size;
        std::memcpy(destination, lineBuffer + position, static_cast<size_t>(take));
        position += take;
        if (received)
            *received = take;
        return 0;
    }

    // Bytes already waiting are taken at once; only an empty socket is
    // waited for (bounded), so a stream costs one call per receive.
    bool wait = false;
    for (;;) {
        if (timeout != 0 && wait) {
            int error = WaitReady(POLLIN);
            if (error != 0)
                return Fail(error);
        }
        ssize_t n = ::recv(handle, destination, static_cast<size_t>(size), timeout != 0 ? MSG_DONTWAIT : 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            wait = true;
            continue;
        }
        if (n < 0)
            return Fail(SocketErrorFromErrno(errno));
        // As size is above 0 here, a result of 0 can only mean that the peer has ended its side.
        if (n == 0)
            return Fail(SocketConnectionClosed);
        if (received)
            *received = static_cast<int>(n);
        return 0;
    }
}

// The count is reported on failure too: if 60 of 100 bytes arrive before the peer closes, received
// is 60 and the result is SocketConnectionClosed.
int NetTcpSocket::ReceiveAll(void* destination, int length, int* received)
{
    char* out = static_cast<char*>(destination);
    int total = 0;
    int error = 0;
    while (total < length) {
        int got = 0;
        error = Receive(out + total, length - total, &got);
        if (error != 0)
            break;
        total += got;
    }
    if (received)
        *received = total;
    return error;
}

// Returns the length without the line end, or -1 when no byte came or the line is too long. An
// empty line gives 0, which is why any is tracked apart from the length. If receiving fails after
// some bytes, they are returned as a last line and lastError tells the reason.
int NetTcpSocket::ReadLine(Estring& line)
{
    line = "";
    bool any = false;
    for (;;) {
        if (position >= buffered) {
            buffered = 0;
            position = 0;
            int got = 0;
            // The buffer is empty at this point, so Receive reads from the socket and does not
            // copy lineBuffer onto itself.
            if (Receive(lineBuffer, LineBufferSize, &got) != 0 || got == 0)
                break;
            buffered = got;
        }
        char c = lineBuffer[position++];
        any = true;
        if (c == '\n')
            break;
        // A peer that never ends its line must not grow it without bound
        // (every byte restarts the time-out).
        if (line.Length() >= MaxLineLength) {
            Fail(SocketMessageTooLong);
            return -1;
        }
        line += c;
    }
    if (!any)
        return -1;
    int length = line.Length();
    while (length > 0 && (line.CharAt(length - 1) == '\r' || line.CharAt(length - 1) == '\n'))
        --length;
    line = line.Left(length);
    return length;
}

// No line end is added; the text must bring its own.
int NetTcpSocket::SendText(const Estring& text) { return Send(text.Text(), text.Length()); }

int NetTcpSocket::Listen(int portNumber)
{
    if (listening)
        return 0;
    closed = false;
    if (handle < 0) {
        int error = 0;
        handle = NewSocket(error);
        if (handle < 0)
            return Fail(error);
    }
    // A restart must not be refused while old connections linger in TIME_WAIT;
    // a port with a live listener is still refused.
    int on = 1;
    ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(portNumber));
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0)
        return Fail(SocketErrorFromErrno(errno));
    // A queue as long as the system allows: with the classic 5, a flood of
    // connections fills it and real peers are turned away until it drains.
    if (::listen(handle, SOMAXCONN) != 0)
        return Fail(SocketErrorFromErrno(errno));
    listening = true;
    return 0;
}

// Asks the system for the bound port, which is the way to learn it after listening on port 0.
// Gives 0 on failure.
int NetTcpSocket::LocalPort() const
{
    sockaddr_in at{};
    socklen_t length = sizeof at;
    if (handle < 0 || ::getsockname(handle, reinterpret_cast<sockaddr*>(&at), &length) != 0)
        return 0;
    return ntohs(at.sin_port);
}

// Blocks without a time-out until a peer connects or Close is called, and starts listening if
// needed. On null, lastError holds the reason.
std::unique_ptr<NetTcpSocket> NetTcpSocket::Accept(int portNumber)
{
    int h;
    {
        std::lock_guard<std::mutex> hold(acceptGuard);
        // A Close that came first must not leave this thread listening anew.
        if (closed) {
            Fail(SocketErrorFromErrno(EBADF));
            return nullptr;
        }
        if (!listening && Listen(portNumber) != 0)
            return nullptr;
        // Set under the same lock as the copy of the handle, so a Close either came earlier and
        // was seen above, or finds accepting set and waits. The lock is released before accept4,
        // or Close could not get in.
        accepting = true;
        h = handle;
    }
    std::unique_ptr<NetTcpSocket> accepted;
    int error = 0;
    sockaddr_in from{};
    for (;;) {
        socklen_t length = sizeof from;
        int s = ::accept4(h, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC);
        if (s >= 0) {
            accepted = std::make_unique<NetTcpSocket>(s);
            std::memcpy(accepted->remoteAddress, &from.sin_addr.s_addr, 4);
            break;
        }
        // A peer that gave up while still queued says nothing about the listener, so the loop goes
        // on.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        error = SocketErrorFromErrno(errno);
        break;
    }
    {
        std::lock_guard<std::mutex> hold(acceptGuard);
        accepting = false;
        // The shutdown of a Close reads as an invalid argument; say closed.
        if (!accepted)
            Fail(closed ? SocketErrorFromErrno(EBADF) : error);
    }
    acceptLeft.notify_all();
    return accepted;
}

int NetTcpSocket::Close()
{
    int h;
    {
        std::unique_lock<std::mutex> hold(acceptGuard);
        closed = true;
        // The exchange lets just one of several callers get the descriptor and close it.
        h = handle.exchange(-1);
        listening = false;
        if (h >= 0 && accepting) {
            // On Linux only a shutdown wakes a thread blocked in accept; one
            // just about to call it fails at once.
            ::shutdown(h, SHUT_RDWR);
            // Closing waits until the other thread has left accept4; otherwise the system could
            // give the same number to a new socket while it is still in use there.
            acceptLeft.wait(hold, [this] { return !accepting; });
        }
    }
    if (h >= 0)
        lastError = CloseHandle(h);
    buffered = 0;
    position = 0;
    return lastError;
}

Estring NetTcpSocket::PeerAddress() const
{
    Estring text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            text += '.';
        text += Estring::FromInt(remoteAddress[i]);
    }
    return text;
}

// Does a reverse lookup that timeout does not bound. NI_NAMEREQD makes a missing name an error, so
// the fallback to the dotted address is taken here.
Estring NetTcpSocket::PeerName() const
{
    sockaddr_in at{};
    at.sin_family = AF_INET;
    std::memcpy(&at.sin_addr.s_addr, remoteAddress, 4);
    char name[NI_MAXHOST];
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&at), sizeof at, name, sizeof name, nullptr, 0, NI_NAMEREQD)
        != 0)
        return PeerAddress();
    return Estring(name);
}

int NetTcpSocket::PendingBytes() const
{
    // One copy serves both the test and the call, as Close may set handle to -1 in between. Bytes
    // already in lineBuffer are not counted.
    int h = handle;
    int count = 0;
    if (h < 0 || ::ioctl(h, FIONREAD, &count) != 0)
        return 0;
    return count;
}

// On switches off the gathering of small writes into larger packets.
int NetTcpSocket::SetNoDelay(bool on)
{
    int value = on ? 1 : 0;
    int result = ::setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value);
    return Fail(result == 0 ? 0 : SocketErrorFromErrno(errno));
}
