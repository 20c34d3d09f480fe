// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/settings/SecretKeyFile.h"
#include "foundation/Estring.h"

// Account passwords at rest. The stored form is
//     "$sb1$" + base64(nonce | secretbox(password))
// (libsodium crypto_secretbox: XSalsa20-Poly1305, 24-byte random nonce,
// 16-byte tag; standard base64 with padding). Such a text is always longer
// than the 30 characters a password may have, and only that prefix and a
// length above 30 mark it, so it cannot be taken for a password typed into
// an older profile, which is stored as plain text.
// The key lives in its own owner-only file; it is read on first use and
// made on the first Seal when there is none.
class CPasswordCipher {
public:
    static constexpr const char* SealedPrefix = "$sb1$";
    static constexpr int MaxPlainLength = 30;

    explicit CPasswordCipher(const char* keyFilePath);
    ~CPasswordCipher();

    CPasswordCipher(const CPasswordCipher&) = delete;
    CPasswordCipher& operator=(const CPasswordCipher&) = delete;

    // The stored form of a password; an empty password is stored empty.
    // False, with stored empty, when no key can be read or made: the
    // password is then not stored at all rather than in the clear.
    bool Seal(const char* password, Estring& stored);

    // The password from a stored field. A sealed text is opened; when that
    // fails (no key, another key, changed bytes) the result is false and the
    // password empty. Any other text is an older plain password, taken as is.
    bool Open(const char* stored, Estring& password);

    static bool IsSealed(const char* stored);

    // Why sealed passwords cannot be opened (SecretKeyProblem of the key file).
    Estring KeyProblem() const;

private:
    bool HaveKey(bool create);

    Estring keyPath;
    unsigned char key[SecretKeySize];
    bool keyLoaded = false;
};
