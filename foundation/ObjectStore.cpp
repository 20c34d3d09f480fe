// The owning store of objects.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/ObjectStore.h"

namespace {

constexpr int InitialCapacity = 10;

}  // namespace

ObjectStore::ObjectStore() : PointerArray(InitialCapacity) {}

int ObjectStore::Add(void* item)
{
    InsertAt(Count(), item);
    Select(Count() - 1);
    return Count();
}
