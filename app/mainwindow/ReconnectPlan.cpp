// When to log in again after a lost connection, and when not.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/mainwindow/ReconnectPlan.h"

namespace {

// Moves between idle, a countdown and an attempt under way, held in two flags that are not both
// set at once. ConnectionLost and AttemptFailed start a countdown, and Tick turns it into an
// attempt. LoggedIn and Disarm clear all progress and differ in whether later losses may
// reconnect.
constexpr int Delays[] = {5, 15, 30, 60, 120};
constexpr int DelayCount = sizeof Delays / sizeof Delays[0];

}  // namespace

int CReconnectPlan::DelayBefore(int attempt)
{
    if (attempt < 0)
        attempt = 0;
    // Attempt 1 waits 15 s; attempt 7 is held at the last index, 4, so it waits 120 s.
    return Delays[attempt < DelayCount ? attempt : DelayCount - 1];
}

void CReconnectPlan::LoggedIn(const Estring& name)
{
    account = name;
    armed = true;
    counting = false;
    attempting = false;
    attempts = 0;
    secondsLeft = 0;
}

void CReconnectPlan::Disarm()
{
    armed = false;
    counting = false;
    attempting = false;
    attempts = 0;
    secondsLeft = 0;
}

bool CReconnectPlan::ConnectionLost(bool enabled)
{
    if (!armed || !enabled) {
        Disarm();
        return false;
    }
    // A repeated loss report must not restart a running countdown or reset attempts.
    if (counting)
        return true;
    attempts = 0;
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
    // 120 reads "2 min", but 119 reads "119 s" and 60 reads "60 s".
    if (secondsLeft > 60 && secondsLeft % 60 == 0)
        return "Reconnecting in " + Estring::FromInt(secondsLeft / 60) + " min";
    return "Reconnecting in " + Estring::FromInt(secondsLeft) + " s";
}
