// CRetryPolicy: final failures and the growing pauses between attempts.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/RetryPolicy.h"

bool CRetryPolicy::WorthRetrying(TransferFailure failure)
{
    switch (failure) {
    case TransferFailure::BothFirewalled:
    case TransferFailure::BadName:
    case TransferFailure::LocalOpen:
    case TransferFailure::LocalWrite:
    case TransferFailure::DataMismatch:
    case TransferFailure::RemoteSmaller:
    case TransferFailure::RemoteEmpty:
    case TransferFailure::Ignored:
    case TransferFailure::ShuttingDown:
    case TransferFailure::Cancelled: return false;
    default: return true;
    }
}

int32_t CRetryPolicy::Pause(int attempts)
{
    static const int32_t pauses[] = {30, 60, 120, 300};
    if (attempts < 0)
        attempts = 0;
    return attempts < 4 ? pauses[attempts] : 600;
}

int32_t CRetryPolicy::Pause(int attempts, int firstPause)
{
    if (firstPause <= 0 || firstPause == 30)
        return Pause(attempts);
    int64_t pause = int64_t(Pause(attempts)) * firstPause / 30;
    return pause < 1 ? 1 : pause > INT32_MAX ? INT32_MAX : int32_t(pause);
}
