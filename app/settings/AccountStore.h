// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/settings/NapsterAccount.h"
#include "app/settings/PasswordCipher.h"
#include "app/settings/ProfileStore.h"

// Fills the list from application "Accounts": every key name becomes an
// account (a name equal to an earlier one apart from letter case is skipped),
// then each value is taken apart into server, nick and password. A password
// field that is sealed but cannot be opened leaves the password empty, marks
// the account passwordUnreadable and is counted in *refusedPasswords. Returns the number of accounts in the list.
int LoadAccounts(CProfileStore& store, CNapsterAccountList& accounts, CPasswordCipher& cipher,
    int* refusedPasswords = nullptr);

// Writes the account's key, creating or replacing it: server, nick and the
// sealed password, each in the form AccountFieldText gives. False when the
// name is empty, the write fails, or the password could not be sealed (the
// key is then written with an empty password: never a password in the clear).
bool SaveAccount(CProfileStore& store, const CNapsterAccount& account, CPasswordCipher& cipher);

bool DeleteAccountKey(CProfileStore& store, const char* name);

// How many accounts of the list have a stored password that could not be read.
int UnreadablePasswords(CNapsterAccountList& accounts);

// The stored value for the account with an already sealed password field.
Estring AccountValue(const CNapsterAccount& account, const char* storedPassword);
