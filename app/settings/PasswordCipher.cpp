// Sealing and opening stored passwords with the secret key.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/PasswordCipher.h"

#include <sodium.h>
#include <cstring>
#include <vector>

// Encrypts passwords into printable text and decrypts them again with a key kept in a file. Seal
// and Open both get the key through HaveKey, which loads it once and keeps it in memory until the
// destructor wipes it. Open never asks for a new key, as that could not open anything sealed
// before. IsSealed decides whether Open decrypts a text or takes it as it stands.
CPasswordCipher::CPasswordCipher(const char* keyFilePath) : keyPath(keyFilePath) { sodium_memzero(key, sizeof key); }

CPasswordCipher::~CPasswordCipher() { sodium_memzero(key, sizeof key); }

bool CPasswordCipher::HaveKey(bool create)
{
    if (keyLoaded)
        return true;
    // sodium_init gives 1 when the library is already set up, so only a negative result is a
    // failure.
    if (sodium_init() < 0)
        return false;
    // A failure is not remembered: keyLoaded stays false and the next call tries the file again.
    keyLoaded = create ? ReadOrCreateSecretKey(keyPath.Text(), key) : ReadSecretKey(keyPath.Text(), key);
    return keyLoaded;
}

Estring CPasswordCipher::KeyProblem() const { return SecretKeyProblem(keyPath.Text()); }

bool CPasswordCipher::IsSealed(const char* stored)
{
    // One password character already seals to 24 + 16 + 1 = 41 bytes, 56 base64 characters and 61
    // with the prefix, well above the limit.
    return stored && std::strncmp(stored, SealedPrefix, std::strlen(SealedPrefix)) == 0
           && std::strlen(stored) > size_t(MaxPlainLength);
}

bool CPasswordCipher::Seal(const char* password, Estring& stored)
{
    stored = "";
    size_t length = password ? std::strlen(password) : 0;
    if (length == 0)
        return true;
    if (!HaveKey(true))
        return false;

    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + length);
    unsigned char* nonce = sealed.data();
    // A nonce must not repeat under the same key; a fresh one also makes equal passwords give
    // different texts.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(password), length,
        nonce, key);

    const int variant = sodium_base64_VARIANT_ORIGINAL;
    // The macro's length includes the terminating NUL, so the buffer can be appended as C text.
    std::vector<char> text(sodium_base64_ENCODED_LEN(sealed.size(), variant));
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), variant);
    stored = Estring(SealedPrefix) + text.data();
    return true;
}

bool CPasswordCipher::Open(const char* stored, Estring& password)
{
    password = "";
    if (!IsSealed(stored)) {
        password = stored;
        return true;
    }
    if (!HaveKey(false))
        return false;

    const char* text = stored + std::strlen(SealedPrefix);
    size_t textLength = std::strlen(text);
    std::vector<unsigned char> sealed(textLength);
    size_t sealedLength = 0;
    const char* end = nullptr;
    // Because end is passed, decoding stops at a foreign character without reporting an error;
    // comparing end with the end of the text catches that.
    if (sodium_base642bin(sealed.data(), sealed.size(), text, textLength, nullptr, &sealedLength, &end,
            sodium_base64_VARIANT_ORIGINAL)
            != 0
        || end != text + textLength)
        return false;
    // The sizes are unsigned, so a shorter input would make the subtractions below wrap around.
    if (sealedLength < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return false;

    const unsigned char* nonce = sealed.data();
    const unsigned char* box = nonce + crypto_secretbox_NONCEBYTES;
    size_t boxLength = sealedLength - crypto_secretbox_NONCEBYTES;
    std::vector<unsigned char> plain(boxLength - crypto_secretbox_MACBYTES + 1);
    bool opened = crypto_secretbox_open_easy(plain.data(), box, boxLength, nonce, key) == 0;
    size_t plainLength = boxLength - crypto_secretbox_MACBYTES;
    // A NUL inside would cut the text short: not a password we wrote.
    if (opened && std::memchr(plain.data(), 0, plainLength) == nullptr) {
        plain[plainLength] = 0;
        password = reinterpret_cast<const char*>(plain.data());
    } else {
        opened = false;
    }
    // The vector would free its memory without clearing the password from it.
    sodium_memzero(plain.data(), plain.size());
    return opened;
}
