// The server's answer to a download request when it is not the 204 asked for.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "transfer/TransferFailure.h"

class CNapsterMessage;

// The failure and its text for a reply of any type but 204: 206 "File
// unavailable", 620 "No more downloads allowed", 404 "Error requesting
// download: " and the payload, anything else "Unexpected response to
// download request ". A 404 that says the sharer ignores us is Ignored: it
// will say so again however often it is asked.
CTransferError DownloadRefusal(const CNapsterMessage& reply);
