// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

class CNapsterMessage;
class CNapsterServer;

// The transfer code's answers to the two server messages that start
// transfers. Both run on the reader thread and must not block: they decide,
// answer or start a thread, and return.
class CTransferHooks {
public:
    virtual ~CTransferHooks() = default;
    // 607: answer with 608 or 619 through session.Send.
    virtual void OnUploadRequest(CNapsterServer& session, const CNapsterMessage& message) = 0;
    // 501: start the push upload the peer asks for, or ignore the request.
    virtual void OnPushRequest(CNapsterServer& session, const CNapsterMessage& message) = 0;
    // 640: someone wants to browse our files directly; accept with 641 (and
    // connect to them when we are firewalled), or ignore.
    virtual void OnBrowseRequest(CNapsterServer& /*session*/, const CNapsterMessage& /*message*/) {}
};
