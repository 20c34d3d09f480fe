// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

class CNapsterAccountList;
class CPasswordCipher;
class CProfileStore;

// The accounts, the profile they are written to and the key that seals
// their passwords, for the Login page and the account dialogs. Window thread.
class CAccountsHost {
public:
    virtual CNapsterAccountList& Accounts() = 0;
    virtual CProfileStore& Profile() = 0;
    virtual CPasswordCipher& Cipher() = 0;
    // The account list changed: the Login page lists it again.
    virtual void AccountsChanged() = 0;

    virtual ~CAccountsHost() = default;
};
