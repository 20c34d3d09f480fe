// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/settings/NapsterAccount.h"

class CPasswordCipher;
class CProfileStore;

// How the Accounts dialog changes the account list and the profile. Names
// stay unique ignoring letter case and the list stays sorted by name, also
// across renames.

// Why an account cannot be stored under this name, or empty when it can:
// no name at all, or the name of another account than `self` (which may be
// null for a new account).
Estring AccountNameProblem(CNapsterAccountList& accounts, const Estring& name, const CNapsterAccount* self);

// The longest nick OpenNap servers accept by default.
inline constexpr int MaxNickLength = 19;

// Why servers would refuse the nick, or empty when they take it: a nick is
// 1 to MaxNickLength printable ASCII characters without spaces and without
// % $ * ? " , (a space would end the nick early in the login message).
Estring NickProblem(const Estring& nick);

// Why servers could not take the password, or empty when they can: the
// login line is split at spaces, so an empty password (or one with a space)
// would make the server read the data port, or a part of the password, as
// the password. unreadable: the stored one could not be read.
Estring PasswordProblem(const Estring& password, bool unreadable = false);

// Inserts a new account and saves its key. The list takes the account; on
// false (a name already there) the account is destroyed and nothing changes.
bool AddNewAccount(CNapsterAccountList& accounts, CNapsterAccount* account, CProfileStore& store,
    CPasswordCipher& cipher);

// Stores the edited values of an account of the list. A rename moves the
// account to its sorted place and its key to the new name; the old key goes.
// False, and nothing changed, when the new name belongs to another account.
// `account` may be destroyed: look accounts up again afterwards.
bool ApplyAccountEdit(CNapsterAccountList& accounts, CNapsterAccount* account, const CNapsterAccount& edited,
    CProfileStore& store, CPasswordCipher& cipher);
