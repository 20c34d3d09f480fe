// What the account dialogs allow: account names, nicks, adding and changing accounts.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/accounts/AccountsDlgRules.h"

#include <cstring>

#include "app/settings/AccountStore.h"

Estring AccountNameProblem(CNapsterAccountList& accounts, const Estring& name, const CNapsterAccount* self)
{
    // The trim is only for this test: a name made of spaces counts as empty, but the lookup below
    // uses the name as typed.
    if (name.Trim().Length() == 0)
        return "An account needs a name.";
    CNapsterAccount* other = accounts.Find(name.Text());
    if (other != nullptr && other != self)
        return Estring("An account named \"") + other->name + "\" exists already. Choose another name.";
    return Estring();
}

Estring NickProblem(const Estring& nick)
{
    static const char* const allowed =
        "A nick is 1 to 19 characters: letters, digits and punctuation, without spaces and without % $ * ? \" ,";
    int n = nick.Length();
    if (n == 0)
        return Estring("The account needs a nick. ") + allowed;
    if (n > MaxNickLength)
        return Estring("The nick \"") + nick + "\" is too long. " + allowed;
    for (int i = 0; i < n; ++i) {
        // Unsigned, so that bytes from 128 up compare as greater than '~' instead of as negative
        // numbers.
        auto c = static_cast<unsigned char>(nick[i]);
        if (c < '!' || c > '~' || std::strchr("%$*?\",", c)) {
            const char shown[2] = {char(c), '\0'};
            // For the nick "a b" the message says it has a space; for "a%b" it shows the % in
            // quotes. Control characters and bytes above '~' are described in words instead of
            // shown.
            Estring what = c == ' ' ? Estring("a space") : Estring("\"") + shown + "\"";
            if (c < ' ' || c > '~')
                what = "a character servers do not accept";
            return Estring("The nick \"") + nick + "\" has " + what + ". " + allowed;
        }
    }
    return Estring();
}

Estring PasswordProblem(const Estring& password, bool unreadable)
{
    if (password.Length() == 0) {
        if (unreadable)
            return "The stored password of this account could not be read. Type the password again.";
        return "The account needs a password: without one the server would take the data port for the password.";
    }
    if (password.Find(' ') >= 0)
        return "A password cannot hold a space: the server would read the rest as the data port.";
    return Estring();
}

bool AddNewAccount(CNapsterAccountList& accounts, CNapsterAccount* account, CProfileStore& store,
    CPasswordCipher& cipher)
{
    // A nonzero result means the list did not take the account, so it is still owned here and must
    // be deleted.
    if (accounts.Insert(account) != 0) {
        delete account;
        return false;
    }
    SaveAccount(store, *account, cipher);
    return true;
}

bool ApplyAccountEdit(CNapsterAccountList& accounts, CNapsterAccount* account, const CNapsterAccount& edited,
    CProfileStore& store, CPasswordCipher& cipher)
{
    Estring oldName = account->name;
    CNapsterAccount* target = account;
    if (CompareNoCase(edited.name, oldName) != 0) {
        if (accounts.Find(edited.name.Text()) != nullptr)
            return false;
        // The list is sorted by name: a renamed account needs a new place.
        target = new CNapsterAccount(edited.name.Text());
        if (accounts.Insert(target) != 0) {
            delete target;
            return false;
        }
        if (accounts.Find(oldName.Text()) == account)
            accounts.RemoveCurrent();
    }
    target->name = edited.name;
    target->server = edited.server;
    target->nick = edited.nick;
    target->password = edited.password;
    target->passwordUnreadable = edited.passwordUnreadable;
    // Profile keys are case-sensitive, so even a change of letter case needs
    // the old key gone, or the next start could read the stale one first.
    if (std::strcmp(oldName.Text(), target->name.Text()) != 0)
        DeleteAccountKey(store, oldName.Text());
    SaveAccount(store, *target, cipher);
    return true;
}
