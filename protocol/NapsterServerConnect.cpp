// The session: asking the meta-server, connecting and disconnecting.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/NapsterServer.h"

#include <cstdio>

#include "net/NetTcpSocket.h"
#include "net/SocketErrorText.h"

// Overwrites serverText with the single line the meta-server sends. Failure leaves the reason in
// ErrorText(), and the socket lives only for this call.
bool CNapsterServer::AskMetaServer(Estring& serverText)
{
    NetTcpSocket meta;
    meta.SetTimeout(settings.socketTimeoutSeconds);
    if (meta.Connect(settings.metaServerHost.Text(), settings.metaServerPort) != 0) {
        SetError("Unable to open connection to meta server: " + SocketErrorText(meta.LastError()));
        return false;
    }
    // The meta-server speaks first and only once; the client sends nothing.
    if (meta.ReadLine(serverText) <= 0) {
        SetError("Error reading response from meta server: " + SocketErrorText(meta.LastError()));
        return false;
    }
    meta.Close();
    return true;
}

// Returns true at once when already connected, leaving serverText as it was. Otherwise the text is
// parsed twice: first to decide whether to ask the meta-server, then, after its possible answer,
// for the host and port to connect to.
bool CNapsterServer::Connect(Estring& serverText)
{
    if (connected)
        return true;

    int port = 0;
    int colon = serverText.Find(':');
    if (colon > 0)
        port = ToInt(serverText.Mid(colon + 1));
    // The host given here replaces the one in the settings, so a later Connect with empty text
    // asks it too.
    if (port == settings.metaServerPort)
        settings.metaServerHost = serverText.Left(colon);
    if (serverText.Length() == 0 || port == settings.metaServerPort) {
        if (!AskMetaServer(serverText))
            return false;
    }

    {
        std::lock_guard<std::mutex> hold(stateGuard);
        serverAddress = serverText;
    }
    colon = serverText.Find(':');
    if (colon < 0) {
        SetError("Error in response, no port specified\n");
        return false;
    }
    std::printf("Connecting to %s\n", serverText.Text());
    std::fflush(stdout);

    Estring host = serverText.Left(colon);
    // The meta-server's port must fit 16 bits; a larger one would wrap to
    // some other port.
    int64_t serverPort = 0;
    if (!ToInt64(serverText.Mid(colon + 1), &serverPort) || serverPort < 0 || serverPort > UINT16_MAX) {
        SetError("Error in response, bad port: " + serverText);
        return false;
    }
    int rc = connection.Connect(host.Text(), static_cast<int>(serverPort), settings.socketTimeoutSeconds);
    if (rc != 0) {
        SetError("Unable to open connection to server: " + SocketErrorText(connection.LastError()));
        return false;
    }

    auto fresh = std::make_shared<Reader>(connection.Socket());
    {
        // The reader and the flags change under one hold, so code holding the guard never sees
        // connected set with the previous reader.
        std::lock_guard<std::mutex> hold(stateGuard);
        reader = fresh;
        connected = true;
        loggedIn = false;
    }
    // The lambda holds its own reference, so the Reader outlives its replacement by a later
    // Connect.
    if (readers.Start([this, fresh] { ReaderLoop(fresh); }) < 0) {
        // No thread exists to clear this flag; left true, WaitReply would poll until its time
        // limit.
        fresh->running = false;
        Disconnect();
        SetError("Unable to start the server reader thread");
        return false;
    }
    return true;
}

// The reader member stays set, so WaitReply and ReaderResult can still get its result. Nothing is
// joined here; the destructor does that.
void CNapsterServer::Disconnect()
{
    std::shared_ptr<Reader> stopped;
    {
        std::lock_guard<std::mutex> hold(stateGuard);
        loggedIn = false;
        connected = false;
        stopped = reader;
    }
    if (stopped)
        stopped->stopping = true;
    connection.Close();
    // A request asleep in WaitReply checks the reader again now instead of sleeping out its slice.
    queue.Wake();
    // Both lists are emptied under one hold, so SharedPayloads never returns announcements of
    // files no longer in the list.
    MutexSemLock hold(sharedListLock);
    sharedList.Clear();
    sharedPayloads.clear();
}
