// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

class CNapsterServer;
class CTransferManager;

// Plugs a manager into its session's reader thread for 607 and 501. The
// session keeps a plain pointer to one process-wide forwarder, which finds
// the manager under a lock; so a reader thread that loaded the pointer just
// before the manager went away still reaches live code, and finds nothing.
// False when the session already has a manager.
bool RegisterTransferHooks(CNapsterServer& session, CTransferManager& manager);
// Returns once no hook call runs in the manager and none can start.
void UnregisterTransferHooks(CNapsterServer& session);
