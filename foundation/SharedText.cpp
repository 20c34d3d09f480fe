// The shared compact text of result records.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/SharedText.h"

#include <cstddef>
#include <cstring>
#include <new>

// Lets several objects hold one heap block of reference count and NUL-terminated bytes, with a
// null block as the empty text. Make creates a block with one hold; copying adds a hold, move
// assignment hands it over, and Release frees the block with the last one. Assigning other text
// swaps in another block and never writes into a shared one.
SharedText::Block* SharedText::Make(const char* bytes, int n)
{
    if (!bytes || n <= 0)
        return nullptr;
    // Counted from the offset of text so the bytes share the allocation: n = 5 takes that offset
    // plus 6.
    void* memory = ::operator new(offsetof(Block, text) + static_cast<size_t>(n) + 1);
    Block* made = static_cast<Block*>(memory);
    new (&made->references) std::atomic<uint32_t>(1);
    std::memcpy(made->text, bytes, static_cast<size_t>(n));
    made->text[n] = '\0';
    return made;
}

void SharedText::Release() noexcept
{
    // The last holder frees the block; acquire so that it sees the others done.
    if (block && block->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ::operator delete(block);
    block = nullptr;
}

SharedText::SharedText(const char* text) : block(Make(text, text ? static_cast<int>(std::strlen(text)) : 0)) {}

SharedText::SharedText(const Estring& text) : block(Make(text.Text(), text.Length())) {}

SharedText::SharedText(const char* bytes, int n) : block(Make(bytes, n)) {}

SharedText::SharedText(const SharedText& other) noexcept : block(other.block)
{
    // Relaxed suffices, since other's own hold keeps the count above zero meanwhile.
    if (block)
        block->references.fetch_add(1, std::memory_order_relaxed);
}

SharedText& SharedText::operator=(const SharedText& other) noexcept
{
    if (this != &other && block != other.block) {
        if (other.block)
            other.block->references.fetch_add(1, std::memory_order_relaxed);
        Release();
        block = other.block;
    }
    return *this;
}

SharedText& SharedText::operator=(SharedText&& other) noexcept
{
    // Without this test a self-move would drop the hold and end up empty.
    if (this != &other) {
        Release();
        block = other.block;
        other.block = nullptr;
    }
    return *this;
}

SharedText& SharedText::operator=(const Estring& text)
{
    Assign(text.Text(), text.Length());
    return *this;
}

SharedText& SharedText::operator=(const char* text)
{
    Assign(text, text ? static_cast<int>(std::strlen(text)) : 0);
    return *this;
}

void SharedText::Assign(const char* bytes, int n)
{
    // Made first: the bytes may be our own block's.
    Block* made = Make(bytes, n);
    Release();
    block = made;
}

void SharedText::AssignShared(const char* bytes, int n, const SharedText& other)
{
    // Equal bytes join other's block instead of allocating a second copy.
    if (other.SameBytes(bytes, n))
        *this = other;
    else
        Assign(bytes, n);
}

int SharedText::Length() const { return block ? static_cast<int>(std::strlen(block->text)) : 0; }

bool SharedText::SameBytes(const char* bytes, int n) const
{
    if (!block)
        return n <= 0;
    // The last test rejects a longer block: "abc" against "ab" with n = 2 passes strncmp, but
    // text[2] is 'c'.
    return n > 0 && std::strncmp(block->text, bytes, static_cast<size_t>(n)) == 0 && block->text[n] == '\0';
}
