// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit.

#include <QIcon>

#include "toolkit/PMTypes.h"

namespace pmq {

QIcon IconOf(HPOINTER pointer);

}  // namespace pmq
