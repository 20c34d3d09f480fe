// Tests: the collections.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/EstringStore.h"
#include "foundation/ObjectStore.h"
#include "foundation/SortedCollection.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Counts live instances so ownership mistakes show up as leaks or double frees.
struct Tracked {
    // The count moves here and in the destructor alone. The implicit copy constructor does not
    // touch it, so a copied Tracked would lower the count once too often when it dies.
    explicit Tracked(int k) : key(k) { ++alive; }
    ~Tracked() { --alive; }
    int key;
    static int alive;
};
// Shared by all tests in this file, so it means something only when each test starts from zero;
// ContainerTest::SetUp sees to that.
int Tracked::alive = 0;

class TrackedStore : public TObjectStore<Tracked> {};

// Ascending by key, as a transfer list orders its transfer ids.
class AscendingList : public TSortedCollection<Tracked> {
protected:
    // The key is handed out as an address inside the item, so it stays valid only while the item
    // lives. Lookup is given the same form, the address of an int.
    const void* ItemKey(Tracked* item) const override { return &item->key; }
    int CompareKeys(const void* key1, const void* key2) const override
    {
        // The sign of the difference gives the order: 3 against 5 yields -2, so 3 comes first. The
        // keys used here run from 0 to 2199, so the subtraction cannot overflow.
        return *static_cast<const int*>(key1) - *static_cast<const int*>(key2);
    }
};

// Descending, and not owning: an index over records that live elsewhere.
class DescendingIndex : public TSortedCollection<Tracked> {
public:
    // Clear has to run here, while the object is still a DescendingIndex. Once the base destructor
    // has begun, virtual calls no longer reach the FreeItem below, which is what keeps the records
    // alive.
    ~DescendingIndex() override { Clear(); }

protected:
    const void* ItemKey(Tracked* item) const override { return &item->key; }
    int CompareKeys(const void* key1, const void* key2) const override
    {
        // The operands are swapped to reverse the order: 8 against 2 yields 2 - 8 = -6, so 8 comes
        // first.
        return *static_cast<const int*>(key2) - *static_cast<const int*>(key1);
    }
    // Does nothing because the records belong to someone else; they may even be elements of a
    // vector, which must not be deleted one by one.
    void FreeItem(void*) override {}
};

// Walks with First and Next until null, so it moves the list's cursor. A test that cares about the
// cursor must check it before calling this.
std::vector<int> Keys(TSortedCollection<Tracked>& list)
{
    std::vector<int> keys;
    for (Tracked* t = list.First(); t; t = list.Next()) {
        keys.push_back(t->key);
    }
    return keys;
}

class ContainerTest : public ::testing::Test {
protected:
    // Starting again from zero keeps a leak in one test from failing the ones after it.
    void SetUp() override { Tracked::alive = 0; }
    // Runs after the test body has returned, when its local containers are already destroyed, so
    // anything still counted was leaked.
    void TearDown() override { EXPECT_EQ(Tracked::alive, 0); }
};

TEST_F(ContainerTest, ObjectStoreGrowthSteps)
{
    TrackedStore store;
    EXPECT_EQ(store.Capacity(), 10);
    std::vector<int> capacities;
    for (int i = 0; i < 34; ++i) {
        store.Add(new Tracked(i));
        // Notes a capacity only when it differs from the last one noted, which leaves one entry
        // for each growth step.
        if (capacities.empty() || capacities.back() != store.Capacity()) {
            capacities.push_back(store.Capacity());
        }
    }
    // Each step is thirteen tenths of the one before, cut to a whole number: 13 gives 16.9, so 16;
    // 33 gives 42.9, so 42. The 34th item is the one that no longer fits in 33.
    EXPECT_EQ(capacities, (std::vector<int>{10, 13, 16, 20, 26, 33, 42}));
    for (int i = 0; i < store.Count(); ++i) {
        EXPECT_EQ(store.Select(i)->key, i);
    }
}

TEST_F(ContainerTest, ObjectStoreCursor)
{
    TrackedStore store;
    EXPECT_EQ(store.First(), nullptr);
    // The expected result is the number of items after the addition, not the index of the new one.
    EXPECT_EQ(store.Add(new Tracked(1)), 1);
    EXPECT_EQ(store.Add(new Tracked(2)), 2);
    EXPECT_EQ(store.Cursor(), 1);  // on the new item
    // An index past the end yields null but is still stored as the cursor, which is why the
    // removal that follows has nothing to act on.
    EXPECT_EQ(store.Select(5), nullptr);
    EXPECT_EQ(store.Cursor(), 5);
    store.RemoveCurrent();  // out of range: nothing
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(store.Select(-1), nullptr);
    store.RemoveCurrent();
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(store.First()->key, 1);
}

TEST_F(ContainerTest, ObjectStoreDrainsFromTheHead)
{
    TrackedStore store;
    for (int i = 0; i < 5; ++i) {
        store.Add(new Tracked(i));
    }
    std::vector<int> taken;
    // First puts the cursor back on index 0 each time, so the removal takes the head and the loop
    // ends when the store is empty.
    while (Tracked* head = store.First()) {
        taken.push_back(head->key);
        store.RemoveCurrent();
        // Compared after every removal, so an item that is dropped without being destroyed shows
        // up at once.
        EXPECT_EQ(Tracked::alive, store.Count());
    }
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(ContainerTest, ClearKeepsTheArray)
{
    TrackedStore store;
    // Eleven items are one more than the initial 10, so the store has grown to 13 before it is
    // cleared.
    for (int i = 0; i < 11; ++i) {
        store.Add(new Tracked(i));
    }
    store.Clear();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(store.Capacity(), 13);
    store.Add(new Tracked(7));  // still usable, destroyed with the store
}

// A finished result list moves to its tab this way: no item is copied or freed.
TEST_F(ContainerTest, SwapMovesTheItemsWithoutCopies)
{
    TrackedStore full;
    TrackedStore empty;
    for (int i = 0; i < 12; ++i) {
        full.Add(new Tracked(i));
    }
    Tracked* first = full.ItemAt(0);
    empty.Swap(full);
    EXPECT_EQ(full.Count(), 0);
    EXPECT_EQ(empty.Count(), 12);
    EXPECT_EQ(empty.ItemAt(0), first);
    EXPECT_EQ(Tracked::alive, 12);
    full.Add(new Tracked(99));  // the emptied store fills again
    EXPECT_EQ(full.First()->key, 99);
}

// Several servers' result lists join in one tab, the first's first, the
// same items moved, none copied or freed.
TEST_F(ContainerTest, AppendMovesTheItemsBehindTheOwn)
{
    TrackedStore joined;
    TrackedStore other;
    joined.Add(new Tracked(1));
    for (int i = 2; i < 14; ++i) {
        other.Add(new Tracked(i));
    }
    Tracked* moved = other.ItemAt(0);
    joined.Append(other);
    EXPECT_EQ(other.Count(), 0);
    ASSERT_EQ(joined.Count(), 13);
    EXPECT_EQ(joined.ItemAt(0)->key, 1);
    EXPECT_EQ(joined.ItemAt(1), moved);
    EXPECT_EQ(joined.ItemAt(12)->key, 13);
    EXPECT_EQ(Tracked::alive, 13);
    other.Add(new Tracked(99));  // the emptied store fills again
    EXPECT_EQ(other.First()->key, 99);
    joined.Append(joined);  // no effect on itself
    EXPECT_EQ(joined.Count(), 13);
}

TEST(EstringStoreTest, OwnsItsTexts)
{
    EstringStore store;
    store.Add(new Estring("one"));
    // Forty characters are more than fit in the smallest Estring capacity of 21 bytes, so this
    // covers a long text as well as a short one.
    store.Add(new Estring(std::string(40, 'x').c_str()));
    EXPECT_STREQ(store.Select(0)->Text(), "one");
    store.First();
    store.RemoveCurrent();
    EXPECT_EQ(store.First()->Length(), 40);
}

TEST_F(ContainerTest, SortedInsertKeepsOrderAndRefusesDuplicates)
{
    AscendingList list;
    for (int k : {5, 1, 9, 3, 7}) {
        EXPECT_EQ(list.Insert(new Tracked(k)), 0);
    }
    EXPECT_EQ(Keys(list), (std::vector<int>{1, 3, 5, 7, 9}));

    list.Select(3);
    // Lives on the stack, so a list that kept or freed a refused item would break here. The caller
    // remains responsible for it.
    Tracked duplicate(5);
    EXPECT_EQ(list.Insert(&duplicate), -1);  // stays with the caller
    EXPECT_EQ(list.Count(), 5);
    // Checked before Keys, which moves the cursor.
    EXPECT_EQ(list.Cursor(), 3);
    EXPECT_EQ(Keys(list), (std::vector<int>{1, 3, 5, 7, 9}));
}

TEST_F(ContainerTest, SortedInsertDoesNotMoveTheCursor)
{
    AscendingList list;
    list.Insert(new Tracked(10));
    list.Insert(new Tracked(20));
    list.Select(1);
    list.Insert(new Tracked(0));
    // The cursor is an index, not a hold on an item: after 0 goes in at the front, index 1 stands
    // for 10, where it stood for 20 before.
    EXPECT_EQ(list.Cursor(), 1);
}

TEST_F(ContainerTest, SortedLookup)
{
    AscendingList list;
    for (int k = 0; k < 50; k += 2) {
        list.Insert(new Tracked(k));
    }
    for (int k = 0; k < 50; ++k) {
        // Parks the cursor on an impossible index, so the checks below can tell a hit, which moves
        // it, from a miss, which must leave it alone.
        list.Select(-7);
        Tracked* found = list.Lookup(&k);
        if (k % 2 == 0) {
            ASSERT_NE(found, nullptr) << k;
            EXPECT_EQ(found->key, k);
            // The even keys lie in order without gaps, so key k sits at index k / 2; 14 is at
            // index 7.
            EXPECT_EQ(list.Cursor(), k / 2);
        } else {
            EXPECT_EQ(found, nullptr) << k;
            EXPECT_EQ(list.Cursor(), -7);
        }
    }
}

TEST_F(ContainerTest, SortedGrowsFrom100To130AndKeepsOrder)
{
    AscendingList list;
    EXPECT_EQ(list.Capacity(), 100);
    for (int i = 0; i < 100; ++i) {
        // 101 is prime, so i * 37 gives a different remainder for each i and no insertion is
        // refused as a duplicate. The remainder left out is 64, which i = 100 would give.
        list.Insert(new Tracked((i * 37) % 101));  // a shuffle of 0..100 minus one
    }
    EXPECT_EQ(list.Capacity(), 100);
    list.Insert(new Tracked(1000));
    EXPECT_EQ(list.Capacity(), 130);
    std::vector<int> keys = Keys(list);
    ASSERT_EQ(keys.size(), 101u);
    for (size_t i = 1; i < keys.size(); ++i) {
        EXPECT_LT(keys[i - 1], keys[i]);
    }
    std::vector<int> capacities{list.Capacity()};
    for (int i = 0; i < 200; ++i) {
        list.Insert(new Tracked(2000 + i));
        if (capacities.back() != list.Capacity()) {
            capacities.push_back(list.Capacity());
        }
    }
    // The steps are again thirteen tenths, cut down: 169 gives 219.7, so 219. The list ends with
    // 301 items, more than 284, hence the last step to 369.
    EXPECT_EQ(capacities, (std::vector<int>{130, 169, 219, 284, 369}));
}

TEST_F(ContainerTest, RemoveCurrentLeavesTheCursorOnTheFollower)
{
    AscendingList list;
    for (int k = 1; k <= 5; ++k) {
        list.Insert(new Tracked(k));
    }
    list.First();
    list.Next();
    list.Next();
    EXPECT_EQ(list.Cursor(), 2);
    // Removes key 3 at index 2. Key 4 slides into that place, so a loop that removes while walking
    // must look at the cursor's item again; calling Next would skip it.
    list.RemoveCurrent();
    EXPECT_EQ(Tracked::alive, 4);
    EXPECT_EQ(list.Cursor(), 2);
    EXPECT_EQ(list.Select(2)->key, 4);
    EXPECT_EQ(list.Next()->key, 5);
    EXPECT_EQ(list.Next(), nullptr);
}

TEST_F(ContainerTest, DescendingIndexDoesNotOwn)
{
    std::vector<Tracked> records;
    // Needed for the count: if the vector had to reallocate, it would copy the records without
    // counting the copies and then destroy the old ones, which lowers the count.
    records.reserve(4);
    for (int k : {2, 8, 4, 6}) {
        records.emplace_back(k);
    }
    {
        DescendingIndex index;
        for (Tracked& r : records) {
            index.Insert(&r);
        }
        EXPECT_EQ(Keys(index), (std::vector<int>{8, 6, 4, 2}));
        int key = 4;
        // The result is the address of the record itself, not of a copy. The lookup also leaves
        // the cursor on it, which the removal below relies on.
        EXPECT_EQ(index.Lookup(&key), &records[2]);
        index.RemoveCurrent();
        EXPECT_EQ(Keys(index), (std::vector<int>{8, 6, 2}));
    }
    EXPECT_EQ(Tracked::alive, 4);  // the index released none of them
}

TEST(StringCollectionTest, CaseInsensitiveSetOfTexts)
{
    StringCollection paths;
    const char* inserted[] = {"C:\\mp3\\b.mp3", "C:\\MP3\\a.mp3", "c:\\mp3\\C.mp3"};
    for (const char* p : inserted) {
        EXPECT_EQ(paths.Insert(new Estring(p)), 0);
    }
    // Differs from the stored b.mp3 only in case. The refused text still belongs to the caller,
    // hence the delete after the insertion.
    Estring* duplicate = new Estring("C:\\MP3\\B.MP3");
    EXPECT_EQ(paths.Insert(duplicate), -1);
    delete duplicate;

    std::vector<std::string> order;
    for (Estring* s = paths.First(); s; s = paths.Next()) {
        order.push_back(s->Text());
    }
    // Sorted without regard to case, while each text keeps the spelling it was inserted with.
    EXPECT_EQ(order, (std::vector<std::string>{"C:\\MP3\\a.mp3", "C:\\mp3\\b.mp3", "c:\\mp3\\C.mp3"}));

    Estring* found = paths.Lookup("c:\\MP3\\A.MP3");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->Text(), "C:\\MP3\\a.mp3");
    EXPECT_EQ(paths.Cursor(), 0);
    EXPECT_EQ(paths.Lookup(Estring("C:\\mp3\\d.mp3")), nullptr);
    EXPECT_EQ(paths.Lookup(static_cast<const char*>(nullptr)), nullptr);
    // Called for its effect on the cursor: RemoveCurrent then takes the text that was found.
    paths.Lookup("C:\\mp3\\b.mp3");
    paths.RemoveCurrent();
    EXPECT_EQ(paths.Count(), 2);
    EXPECT_EQ(paths.Lookup("C:\\mp3\\b.mp3"), nullptr);
}

}  // namespace
