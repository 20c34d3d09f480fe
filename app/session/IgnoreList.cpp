// The ignore list of the account: profile, server list and message filter.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/session/IgnoreList.h"

#include "app/settings/SocialSettings.h"
#include "protocol/NapsterMessage.h"

void CIgnoreList::Load(const Estring& name)
{
    account = name;
    ignored.SetText(LoadAccountList(profile, ProfileAppIgnoreLists, account));
}

bool CIgnoreList::Follow(const Estring& name)
{
    if (CompareNoCase(account, name) == 0)
        return false;
    Load(name);
    return true;
}

bool CIgnoreList::Add(const Estring& nick)
{
    if (!ignored.Add(nick))
        return false;
    Save();
    return true;
}

bool CIgnoreList::Remove(const Estring& nick)
{
    if (!ignored.Remove(nick))
        return false;
    Save();
    return true;
}

bool CIgnoreList::ServerEntry(const Estring& nick)
{
    serverIgnored.Add(nick);
    return Add(nick);
}

std::vector<Estring> CIgnoreList::MissingOnServer() const
{
    std::vector<Estring> missing;
    for (const Estring& nick : ignored.Entries())
        if (!serverIgnored.Contains(nick))
            missing.push_back(nick);
    return missing;
}

bool CIgnoreList::FromIgnored(const CNapsterMessage& message) const
{
    if (ignored.Count() == 0)
        return false;
    Estring rest = message.Payload();
    switch (message.Type()) {
    case MsgPrivMessage: return Contains(NextField(rest));
    case MsgPublicMessage:
    case MsgPublicEmote:
        NextField(rest);  // the channel
        return Contains(NextField(rest));
    default: return false;
    }
}

void CIgnoreList::AccountRenamed(const Estring& oldName, const Estring& newName)
{
    MoveAccountLists(profile, oldName, newName);
    if (CompareNoCase(account, oldName) == 0)
        account = newName;
}

void CIgnoreList::Save() { SaveAccountList(profile, ProfileAppIgnoreLists, account, ignored.Text()); }
