// The session: asking the meta-server, connecting and disconnecting.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/NapsterServer.h"

#include <cstdio>

#include "net/NetTcpSocket.h"
#include "net/SocketErrorText.h"

CSessionResult CNapsterServer::AskMetaServer(Estring& serverText)
{
    NetTcpSocket meta;
    meta.SetTimeout(settings.socketTimeoutSeconds);
    if (meta.Connect(settings.metaServerHost.Text(), settings.metaServerPort) != 0)
        return Failed(SessionFailure::Unreachable,
            "Unable to open connection to meta server: " + SocketErrorText(meta.LastError()));
    // The meta-server speaks first and only once; the client sends nothing.
    if (meta.ReadLine(serverText) <= 0)
        return Failed(SessionFailure::Unreachable,
            "Error reading response from meta server: " + SocketErrorText(meta.LastError()));
    meta.Close();
    return {};
}

CSessionResult CNapsterServer::Connect(Estring& serverText)
{
    if (connected)
        return {};

    int port = 0;
    int colon = serverText.Find(':');
    if (colon > 0)
        port = ToInt(serverText.Mid(colon + 1));
    if (port == settings.metaServerPort)
        settings.metaServerHost = serverText.Left(colon);
    if (serverText.Length() == 0 || port == settings.metaServerPort) {
        CSessionResult asked = AskMetaServer(serverText);
        if (!asked)
            return asked;
    }

    {
        std::lock_guard<std::mutex> hold(stateGuard);
        serverAddress = serverText;
    }
    colon = serverText.Find(':');
    if (colon < 0)
        return Failed(SessionFailure::Unreachable, "Error in response, no port specified\n");
    std::printf("Connecting to %s\n", serverText.Text());
    std::fflush(stdout);

    Estring host = serverText.Left(colon);
    // The meta-server's port must fit 16 bits; a larger one would wrap to
    // some other port.
    int64_t serverPort = 0;
    if (!ToInt64(serverText.Mid(colon + 1), &serverPort) || serverPort < 0 || serverPort > UINT16_MAX)
        return Failed(SessionFailure::Unreachable, "Error in response, bad port: " + serverText);
    int rc = connection.Connect(host.Text(), static_cast<int>(serverPort), settings.socketTimeoutSeconds);
    if (rc != 0)
        return Failed(SessionFailure::Unreachable,
            "Unable to open connection to server: " + SocketErrorText(connection.LastError()));

    auto fresh = std::make_shared<Reader>(connection.Socket());
    {
        std::lock_guard<std::mutex> hold(stateGuard);
        reader = fresh;
        connected = true;
        loggedIn = false;
    }
    if (readers.Start([this, fresh] { ReaderLoop(fresh); }) < 0) {
        fresh->running = false;
        Disconnect();
        return Failed(SessionFailure::Unreachable, "Unable to start the server reader thread");
    }
    return {};
}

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
    queue.Wake();
    mediaVerdict.notify_all();  // a share walk waiting for the server's word
    MutexSemLock hold(sharedListLock);
    sharedList.Clear();
    sharedPayloads.clear();
}
