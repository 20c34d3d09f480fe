// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/Estring.h"

// Message type codes of the Napster server protocol.
constexpr uint16_t MsgLoginError = 0;
constexpr uint16_t MsgLogin = 2;
constexpr uint16_t MsgLoginAck = 3;
constexpr uint16_t MsgAlternateLogin = 6;
constexpr uint16_t MsgRegisterNick = 7;
constexpr uint16_t MsgRegisterAck = 8;
constexpr uint16_t MsgNickTaken = 9;
constexpr uint16_t MsgRegisterFailed = 10;
constexpr uint16_t MsgAddFile = 100;
constexpr uint16_t MsgRemoveFile = 102;   // unshares one file: its path, unquoted
constexpr uint16_t MsgShareFile = 10300;  // "path" size hash content-type: a file other than MP3
constexpr uint16_t MsgSearch = 200;
constexpr uint16_t MsgFound = 201;
constexpr uint16_t MsgSearchEnd = 202;
constexpr uint16_t MsgDownloadReq = 203;
constexpr uint16_t MsgDownloadAck = 204;
constexpr uint16_t MsgPrivMessage = 205;
constexpr uint16_t MsgDownloadRefused = 206;
constexpr uint16_t MsgAddUserWatch = 207;
constexpr uint16_t MsgUserOn = 209;
constexpr uint16_t MsgUserOff = 210;
constexpr uint16_t MsgListUser = 211;
constexpr uint16_t MsgUserFile = 212;
constexpr uint16_t MsgUserDone = 213;
constexpr uint16_t MsgStats = 214;
constexpr uint16_t MsgMd5Search = 215;
constexpr uint16_t MsgMd5SearchMatch = 216;
constexpr uint16_t MsgMd5SearchEnd = 217;
constexpr uint16_t MsgDownloadInform = 218;
constexpr uint16_t MsgDownloadDoneInform = 219;
constexpr uint16_t MsgUploadInform = 220;
constexpr uint16_t MsgUploadDoneInform = 221;
constexpr uint16_t MsgUserWatchAdded = 301;
constexpr uint16_t MsgUserWatchNotAdded = 302;
constexpr uint16_t MsgRemoveUserWatch = 303;
// The server's ignore list: 320 asks for it (answered by one 321 per nick,
// then 320 with the count), 322 adds and 323 removes a nick (each echoed
// back), 324 "not ignored", 325 "already ignored", 326 clears it.
constexpr uint16_t MsgIgnoreList = 320;
constexpr uint16_t MsgIgnoreEntry = 321;
constexpr uint16_t MsgIgnoreUser = 322;
constexpr uint16_t MsgUnignoreUser = 323;
constexpr uint16_t MsgNotIgnored = 324;
constexpr uint16_t MsgAlreadyIgnored = 325;
constexpr uint16_t MsgClearIgnore = 326;
constexpr uint16_t MsgJoinChannel = 400;
constexpr uint16_t MsgLeaveChannel = 401;
constexpr uint16_t MsgSendPublicMessage = 402;
constexpr uint16_t MsgPublicMessage = 403;
constexpr uint16_t MsgError = 404;
constexpr uint16_t MsgJoinChannelAck = 405;
constexpr uint16_t MsgUserJoined = 406;
constexpr uint16_t MsgUserLeft = 407;
constexpr uint16_t MsgChannelUser = 408;
constexpr uint16_t MsgChannelUserEnd = 409;
constexpr uint16_t MsgChannelTopic = 410;
constexpr uint16_t MsgAltDownloadReq = 500;
constexpr uint16_t MsgAltDownloadAck = 501;
constexpr uint16_t MsgWhois = 603;
constexpr uint16_t MsgWhoisAnswer = 604;
constexpr uint16_t MsgWhoWasAnswer = 605;
constexpr uint16_t MsgUploadRequest = 607;
constexpr uint16_t MsgUploadAck = 608;
constexpr uint16_t MsgQueueLimit = 619;        // we refuse an upload request
constexpr uint16_t MsgRemoteQueueLimit = 620;  // the sharer refused our download
constexpr uint16_t MsgListChannels = 617;
constexpr uint16_t MsgChannel = 618;
constexpr uint16_t MsgMotd = 621;
constexpr uint16_t MsgWall = 628;
// Settings changed while logged in.
constexpr uint16_t MsgChangeLinkSpeed = 700;
constexpr uint16_t MsgChangePassword = 701;
constexpr uint16_t MsgChangeEmail = 702;
constexpr uint16_t MsgChangeDataPort = 703;
constexpr uint16_t MsgBrowseDirect = 640;        // a direct browse: asked, and passed on to the browsed
constexpr uint16_t MsgBrowseDirectAccept = 641;  // the browsed accepts; the server adds its address
constexpr uint16_t MsgBrowseDirectError = 642;
constexpr uint16_t MsgPing = 751;
constexpr uint16_t MsgPong = 752;
constexpr uint16_t MsgPublicEmote = 824;
// A channel operator's requests, as OpenNap servers number them (each is
// refused with a 404 unless the sender is the channel's operator or a
// moderator): bans of a nick or address from the channel, kicking one user
// out, clearing the channel of all users; and the OpenNap extensions that
// give or take a channel's operator and voice status, invite a user and
// silence one in the channel.
constexpr uint16_t MsgChannelBan = 422;         // channel nick ["reason"]
constexpr uint16_t MsgChannelUnban = 423;       // channel nick ["reason"]
constexpr uint16_t MsgChannelClearBans = 424;   // channel
constexpr uint16_t MsgClearChannel = 820;       // channel ["reason"]
constexpr uint16_t MsgKickUser = 829;           // channel nick ["reason"]
constexpr uint16_t MsgChannelOp = 10204;        // channel nick [nick ...]
constexpr uint16_t MsgChannelDeop = 10205;      // channel nick [nick ...]
constexpr uint16_t MsgChannelInvite = 10210;    // channel nick
constexpr uint16_t MsgChannelVoice = 10211;     // channel nick [nick ...]
constexpr uint16_t MsgChannelUnvoice = 10212;   // channel nick [nick ...]
constexpr uint16_t MsgChannelMuzzle = 10213;    // channel nick ["reason"]
constexpr uint16_t MsgChannelUnmuzzle = 10214;  // channel nick ["reason"]
// Sent by real servers without a name of their own in the trace: the end of
// a session that someone else's login with our nick killed (748, then a 404
// "You were killed...", then 316 and the close), and the moves to another
// server (821: host and port) or through a meta-server again (822).
constexpr uint16_t MsgServerDisconnecting = 316;
constexpr uint16_t MsgGhost = 748;
constexpr uint16_t MsgRedirect = 821;
constexpr uint16_t MsgCycle = 822;
// Never on the wire: the reader thread's notice that the connection broke;
// the payload is the error text.
constexpr uint16_t MsgConnectionLost = 65535;

// One server message: a type and a text payload in the local code page.
class CNapsterMessage {
public:
    CNapsterMessage() : type(0) {}
    explicit CNapsterMessage(uint16_t messageType, const Estring& text = Estring()) : type(messageType), payload(text)
    {
    }

    uint16_t Type() const { return type; }
    void SetType(uint16_t messageType) { type = messageType; }
    const Estring& Payload() const { return payload; }
    Estring& Payload() { return payload; }
    void SetPayload(const Estring& text) { payload = text; }

    uint16_t type;
    Estring payload;
    // Received: the payload came in UTF-8 (else in 1252). To send: the
    // payload goes out in UTF-8, as when it names a file announced so.
    bool utf8 = false;
    // Received: a NUL inside the payload cut it short there.
    bool cut = false;
};

// Wire header: payload length, then type, both 16-bit little-endian.
constexpr size_t NapsterHeaderSize = 4;
constexpr size_t MaxNapsterPayload = 65535;

// False, and nothing written, when the payload is too long to frame.
bool EncodeNapsterHeader(size_t payloadLength, uint16_t type, uint8_t header[NapsterHeaderSize]);
void DecodeNapsterHeader(const uint8_t header[NapsterHeaderSize], uint16_t* payloadLength, uint16_t* type);
// Header and payload bytes in one buffer; false, frame untouched, when the
// payload is longer than MaxNapsterPayload. The payload is sent as given:
// translate it first.
bool FrameNapsterMessage(uint16_t type, const char* payload, size_t payloadLength, std::vector<uint8_t>* frame);
bool FrameNapsterMessage(const CNapsterMessage& message, std::vector<uint8_t>* frame);

// The table's name of a type, or "Numeric " and the type as a signed 16-bit number.
Estring MessageTypeName(uint16_t type);
// The table's name of a type; null when the table has none.
const char* MessageTypeNameText(uint16_t type);
// Name, ": ", payload: the trace line of a message.
Estring MessageName(const CNapsterMessage& message);

// Removes and returns the leading field of a payload. Fields are separated by
// spaces; double quotes group spaces into a field and are dropped.
Estring NextField(Estring& payload);
// Removes the leading field and returns it as a dotted IPv4 address.
Estring NextAddressField(Estring& payload);
// The same, false when the number does not fit 32 unsigned bits: such a
// number would otherwise wrap to some other address.
bool NextAddressField(Estring& payload, Estring* address);
// Removes the leading field and reads it as ToInt does (no digits: 0);
// false when the number lies outside low..high, so that a number a peer or
// server sent is never wrapped into another one.
bool NextNumberField(Estring& payload, int64_t low, int64_t high, int64_t* value);

// An address on the wire is a 32-bit number whose low byte is the first byte
// of the dotted form: 16777343 is 127.0.0.1.
Estring AddressText(uint32_t value);
// The wire number of a dotted address; false when the text is not one.
bool AddressValue(const char* dotted, uint32_t* value);
