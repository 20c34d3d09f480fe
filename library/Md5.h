// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// MD5 message digest (RFC 1321). Feed any number of pieces with Update, then
// Final once; Final leaves the context ready for a new computation.
class CMd5 {
public:
    static constexpr size_t DigestSize = 16;

    CMd5();

    void Reset();
    void Update(const void* data, size_t length);
    void Final(unsigned char digest[DigestSize]);

private:
    void Transform(const unsigned char* blocks, size_t count);

    uint32_t state[4];
    uint64_t byteCount;
    unsigned char pending[64];
};
