// When to log in again after a lost connection, and when not.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/session/ReconnectPlan.h"

namespace {

constexpr int Delays[] = {5, 15, 30, 60, 120};
constexpr int DelayCount = sizeof Delays / sizeof Delays[0];

}  // namespace

int CReconnectPlan::DelayBefore(int attempt)
{
    if (attempt < 0)
        attempt = 0;
    return Delays[attempt < DelayCount ? attempt : DelayCount - 1];
}

void CReconnectPlan::LoggedIn(const Estring& name, int64_t nowSeconds)
{
    // A login of the user's starts afresh; one of our attempts keeps the
    // count until the session proves it stays up.
    reconnected = attempting;
    if (!attempting)
        attempts = 0;
    account = name;
    armed = true;
    counting = false;
    attempting = false;
    secondsLeft = 0;
    loggedInAt = nowSeconds;
}

void CReconnectPlan::Disarm()
{
    armed = false;
    counting = false;
    attempting = false;
    reconnected = false;
    attempts = 0;
    secondsLeft = 0;
}

bool CReconnectPlan::ConnectionLost(bool enabled, int64_t nowSeconds)
{
    if (!armed || !enabled) {
        Disarm();
        return false;
    }
    if (counting)
        return true;
    if (nowSeconds - loggedInAt >= stableSeconds)
        attempts = 0;
    else if (reconnected)
        ++attempts;  // dropped again at once: the pause grows as for a failed attempt
    reconnected = false;
    StartCountdown();
    return true;
}

void CReconnectPlan::AttemptFailed()
{
    if (!armed)
        return;
    ++attempts;
    StartCountdown();
}

bool CReconnectPlan::Tick()
{
    if (!counting)
        return false;
    if (--secondsLeft > 0)
        return false;
    secondsLeft = 0;
    counting = false;
    attempting = true;
    return true;
}

void CReconnectPlan::StartCountdown()
{
    counting = true;
    attempting = false;
    secondsLeft = DelayBefore(attempts);
}

Estring CReconnectPlan::StatusText() const
{
    if (!counting)
        return "Reconnecting...";
    if (secondsLeft > 60 && secondsLeft % 60 == 0)
        return "Reconnecting in " + Estring::FromInt(secondsLeft / 60) + " min";
    return "Reconnecting in " + Estring::FromInt(secondsLeft) + " s";
}
