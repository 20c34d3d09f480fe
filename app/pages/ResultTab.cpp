// The results one tab of the Search page keeps.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/pages/ResultTab.h"

#include "protocol/DisplayText.h"

namespace {

// Bytes: a long search would take the whole tab bar.
constexpr int TitleCharacters = 24;

}  // namespace

CResultTab::CResultTab(Kind tabKind, const Estring& tabSubject) : kind(tabKind), subject(tabSubject) {}

void CResultTab::TakeResults(RemoteFileList& results)
{
    list.Swap(results);
    groups = GroupResults(list);
}

void CResultTab::TakeResults(const std::vector<RemoteFileList*>& lists, const std::vector<SearchedServer>& searched)
{
    for (RemoteFileList* results : lists)
        list.Append(*results);
    if (searched.size() > 1)
        servers = searched;
    groups = GroupResults(list);
}

Estring CResultTab::ServerText(const CRemoteFile& result) const
{
    for (const SearchedServer& name : servers)
        if (name.server == result.session)
            return name.address;
    return Estring();
}

Estring CResultTab::RowNick(bool grouped, int row) const
{
    if (grouped)
        row = row >= 0 && row < int(groups.size()) ? groups[size_t(row)].members.front() : -1;
    const CRemoteFile* result = list.ItemAt(row);
    return result ? Estring(result->nick.Text()) : Estring();
}

Estring CResultTab::Title() const
{
    Estring words = subject;
    MakeDisplayable(words);
    if (words.Length() > TitleCharacters) {
        int cut = TitleCharacters - 3;
        // Not inside a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(words.CharAt(cut)) & 0xC0) == 0x80)
            --cut;
        words = words.Left(cut) + "...";
    }
    // A search that found nothing says so where the user looks for it.
    if (kind == Kind::Search && list.Count() == 0)
        return "No results for " + words;
    return words + " (" + FromInt(list.Count()) + ")";
}
