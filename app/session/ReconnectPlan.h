// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

// When the program logs in again by itself after a lost connection: only
// after a login of the user's that the server accepted, not after the
// user's own Logout nor after a login the server refused. The pause grows
// with each failed attempt (5 s, 15 s, 30 s, 1 min, then every 2 min). It
// starts over only once a session has stayed up for a while: a server that
// accepts the login and drops the line at once is asked again ever more
// slowly, not every few seconds. Counted in seconds by the caller's
// one-second tick; the caller gives the time of a login and of a loss.
class CReconnectPlan {
public:
    // A session that stayed up this long starts the next loss from the
    // shortest pause.
    static constexpr int DefaultStableSeconds = 60;

    explicit CReconnectPlan(int stable = DefaultStableSeconds) : stableSeconds(stable) {}

    // The pause before attempt n (0 for the first).
    static int DelayBefore(int attempt);

    // A login was accepted at nowSeconds (any steady clock): a later loss of
    // the connection reconnects to this account.
    void LoggedIn(const Estring& account, int64_t nowSeconds);
    // The account was renamed: a countdown or an attempt under way goes on
    // under the new name.
    void Renamed(const Estring& name) { account = name; }
    // The user's Logout, a login of the user's, or the server refusing the
    // login: no reconnect until the next accepted login.
    void Disarm();

    // The connection was lost at nowSeconds. True when the countdown to the
    // next attempt has begun (armed and enabled).
    bool ConnectionLost(bool enabled, int64_t nowSeconds);
    // An attempt failed for another reason than a refusal: the next, longer
    // countdown begins.
    void AttemptFailed();
    // One second went by. True once, when the countdown reaches 0: the
    // attempt is due and counting stops until AttemptFailed or LoggedIn.
    bool Tick();

    bool Armed() const { return armed; }
    bool Counting() const { return counting; }
    // An attempt has been started and has not ended yet.
    bool Attempting() const { return attempting; }
    int SecondsLeft() const { return secondsLeft; }
    int Attempts() const { return attempts; }
    int StableSeconds() const { return stableSeconds; }
    const Estring& Account() const { return account; }
    // "Reconnecting in 15 s", or "Reconnecting in 2 min" for whole minutes
    // above one minute; "Reconnecting..." while an attempt runs.
    Estring StatusText() const;

private:
    void StartCountdown();

    int stableSeconds;
    Estring account;
    bool armed = false;
    bool counting = false;
    bool attempting = false;
    // The session up now came from one of our attempts, not the user's login.
    bool reconnected = false;
    int64_t loggedInAt = 0;
    int secondsLeft = 0;
    int attempts = 0;
};
