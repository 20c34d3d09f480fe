// The session: settings, ignore list and pings while logged in.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/NapsterServer.h"

// Requests of a session that is logged in already: settings changed in the
// meantime, the server's ignore list, and pings of users.

bool CNapsterServer::LiveRequest(uint16_t type, const Estring& payload, const char* failureText)
{
    if (!loggedIn) {
        SetError("Not logged in");
        return false;
    }
    return OneWay(type, payload, failureText);
}

bool CNapsterServer::ChangeLinkSpeed(int8_t code)
{
    linkSpeed = code;
    return LiveRequest(MsgChangeLinkSpeed, Estring::FromInt(code), "Error changing link speed: ");
}

bool CNapsterServer::ChangePassword(const Estring& password)
{
    return LiveRequest(MsgChangePassword, password, "Error changing password: ");
}

bool CNapsterServer::ChangeEmail(const Estring& address)
{
    return LiveRequest(MsgChangeEmail, address, "Error changing e-mail address: ");
}

bool CNapsterServer::ChangeDataPort(int port)
{
    return LiveRequest(MsgChangeDataPort, Estring::FromInt(port), "Error changing data port: ");
}

bool CNapsterServer::RequestIgnoreList()
{
    return LiveRequest(MsgIgnoreList, Estring(), "Error asking for the ignore list: ");
}

bool CNapsterServer::IgnoreUser(const Estring& user)
{
    return LiveRequest(MsgIgnoreUser, user, "Error sending ignore: ");
}

bool CNapsterServer::UnignoreUser(const Estring& user)
{
    return LiveRequest(MsgUnignoreUser, user, "Error sending unignore: ");
}

bool CNapsterServer::PingUser(const Estring& user)
{
    if (!loggedIn) {
        SetError("Not logged in");
        return false;
    }
    // Noted first: the pong may come back before Send returns.
    pings.Start(user, CPingTable::Clock::now());
    if (OneWay(MsgPing, user, "Error sending ping: "))
        return true;
    pings.Answer(user, CPingTable::Clock::now());
    return false;
}

std::vector<Estring> CNapsterServer::ExpirePings(int seconds)
{
    return pings.Expire(CPingTable::Clock::now(), seconds);
}
