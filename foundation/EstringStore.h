// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"
#include "foundation/ObjectStore.h"

// Texts in insertion order; the store owns and destroys them.
class EstringStore : public TObjectStore<Estring> {};
