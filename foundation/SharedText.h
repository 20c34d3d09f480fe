// A compact text that copies share: the texts of search and browse results.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/Estring.h"

// Text held by records of which there are many (a browse brings 100,000).
// One pointer: an empty text has no block, and a copy shares the block of
// the original, counted, so the nick and address of every file of a browse
// are held once. A block never changes; assigning makes or takes another.
// Copies may go to other threads: the count is atomic. One object is still
// written by one thread at a time, as an Estring is.
class SharedText {
public:
    SharedText() = default;
    SharedText(const char* text);  // null gives the empty text
    SharedText(const Estring& text);
    SharedText(const char* bytes, int n);  // n bytes, which hold no NUL
    SharedText(const SharedText& other) noexcept;
    SharedText(SharedText&& other) noexcept : block(other.block) { other.block = nullptr; }
    ~SharedText() { Release(); }

    SharedText& operator=(const SharedText& other) noexcept;
    SharedText& operator=(SharedText&& other) noexcept;
    SharedText& operator=(const Estring& text);
    SharedText& operator=(const char* text);
    void Assign(const char* bytes, int n);
    // Shares other's block when it holds exactly these bytes, else makes one:
    // the same nick in every record of a browse costs one block.
    void AssignShared(const char* bytes, int n, const SharedText& other);

    const char* Text() const { return block ? block->text : ""; }
    int Length() const;
    bool IsEmpty() const { return block == nullptr; }
    // The byte sequence is the same (not ignoring case).
    bool SameBytes(const char* bytes, int n) const;

    // A copy as an Estring, for the many places that work on Estrings.
    operator Estring() const { return Estring(Text()); }

private:
    struct Block {
        std::atomic<uint32_t> references;
        char text[1];
    };
    static Block* Make(const char* bytes, int n);
    void Release() noexcept;

    Block* block = nullptr;
};
