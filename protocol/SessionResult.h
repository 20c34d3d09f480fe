// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <utility>

#include "foundation/Estring.h"
#include "protocol/SessionFailure.h"

// What a request to the server came to: no failure, or the failure and the
// text to show for it. The text is the one the session also keeps as its
// error text, handed to the caller so that no other thread's request can
// replace it in between.
struct CSessionResult {
    SessionFailure failure = SessionFailure::None;
    Estring text;

    CSessionResult() = default;
    CSessionResult(SessionFailure why, Estring reason) : failure(why), text(std::move(reason)) {}

    bool Succeeded() const { return failure == SessionFailure::None; }
    explicit operator bool() const { return Succeeded(); }
};
