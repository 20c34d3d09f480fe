// Loading and saving the accounts in the profile.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/AccountStore.h"

#include "app/settings/AccountField.h"
#include "app/settings/QuendrixSettings.h"
#include "foundation/EstringStore.h"

int LoadAccounts(CProfileStore& store, CNapsterAccountList& accounts, CPasswordCipher& cipher, int* refusedPasswords)
{
    if (refusedPasswords)
        *refusedPasswords = 0;
    EstringStore names;
    if (store.KeyNames(ProfileAppAccounts, names)) {
        for (int i = 0; i < names.Count(); ++i) {
            const Estring* name = names.ItemAt(i);
            if (name->Length() == 0)
                continue;
            auto* account = new CNapsterAccount(name->Text());
            if (accounts.Insert(account) != 0)
                delete account;
        }
    }

    for (int i = 0; i < accounts.Count(); ++i) {
        CNapsterAccount* account = accounts.ItemAt(i);
        Estring value;
        store.ReadString(ProfileAppAccounts, account->name.Text(), value);
        if (value.Length() == 0)
            continue;
        account->server = TakeAccountField(value);
        account->nick = TakeAccountField(value);
        Estring stored = TakeAccountField(value);
        account->passwordUnreadable = !cipher.Open(stored.Text(), account->password);
        if (account->passwordUnreadable && refusedPasswords)
            ++*refusedPasswords;
    }
    return accounts.Count();
}

Estring AccountValue(const CNapsterAccount& account, const char* storedPassword)
{
    // The separating commas stay bare while those inside a field are escaped: server a:1, nick x,y
    // and no password give a:1,x\,y, as the value.
    return AccountFieldText(account.server.Text()) + "," + AccountFieldText(account.nick.Text()) + ","
           + AccountFieldText(storedPassword);
}

bool SaveAccount(CProfileStore& store, const CNapsterAccount& account, CPasswordCipher& cipher)
{
    if (account.name.Length() == 0)
        return false;
    Estring sealed;
    bool protectedOk = cipher.Seal(account.password.Text(), sealed);
    // The write is made even after a failed Seal; joining the two calls with && would lose the new
    // server and nick.
    bool written =
        store.WriteString(ProfileAppAccounts, account.name.Text(), AccountValue(account, sealed.Text()).Text());
    return protectedOk && written;
}

bool DeleteAccountKey(CProfileStore& store, const char* name) { return store.DeleteKey(ProfileAppAccounts, name); }

int UnreadablePasswords(CNapsterAccountList& accounts)
{
    int n = 0;
    for (int i = 0; i < accounts.Count(); ++i)
        n += accounts.ItemAt(i)->passwordUnreadable ? 1 : 0;
    return n;
}
