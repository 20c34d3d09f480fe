// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <vector>

#include "app/pages/ResultGroups.h"
#include "foundation/Estring.h"
#include "protocol/RemoteFile.h"

// One tab of the Search page: the results of one search or one browse,
// which the tab keeps until it is closed. The list is complete before the
// tab is shown and never changes after, so any thread may read it while it
// holds the tab.
class CResultTab {
public:
    enum class Kind { Search, Browse };
    // subject: the search's words or the browsed nick.
    CResultTab(Kind kind, const Estring& subject);

    // The session's finished results become the tab's, grouped; the
    // session's list is left empty for the next request.
    void TakeResults(RemoteFileList& results);
    // The nick a row names: the result's, or a group's first source's.
    Estring RowNick(bool grouped, int row) const;

    // "words (count)" or "nick (count)", the words cut to a readable
    // length; "No results for words" for a search that found nothing.
    Estring Title() const;

    const Kind kind;
    const Estring subject;
    RemoteFileList list;
    std::vector<ResultGroup> groups;
    // The folder the folder view shows; under the page's tabLock.
    Estring folder;
};
