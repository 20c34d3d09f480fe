// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <vector>

#include "app/pages/ResultGroups.h"
#include "foundation/Estring.h"
#include "protocol/RemoteFile.h"

class CNapsterServer;

// One tab of the Search page: the results of one search or one browse,
// which the tab keeps until it is closed. The list is complete before the
// tab is shown and never changes after, so any thread may read it while it
// holds the tab.
class CResultTab {
public:
    // A searched server and the address the Server column shows for it,
    // taken when the results were: the session may have gone since.
    struct SearchedServer {
        const CNapsterServer* server;
        Estring address;
    };
    enum class Kind { Search, Browse };
    // subject: the search's words or the browsed nick.
    CResultTab(Kind kind, const Estring& subject);

    // The session's finished results become the tab's, grouped; the
    // session's list is left empty for the next request.
    void TakeResults(RemoteFileList& results);
    // A search over several servers: each list's results move behind the
    // ones before, the first list's first; `searched` is kept when it names
    // more than one server.
    void TakeResults(const std::vector<RemoteFileList*>& lists, const std::vector<SearchedServer>& searched);
    // The address of the result's server while several were searched;
    // empty otherwise.
    Estring ServerText(const CRemoteFile& result) const;
    // The nick a row names: the result's, or a group's first source's.
    Estring RowNick(bool grouped, int row) const;

    // "words (count)" or "nick (count)", the words cut to a readable
    // length; "No results for words" for a search that found nothing.
    Estring Title() const;

    const Kind kind;
    const Estring subject;
    RemoteFileList list;
    std::vector<ResultGroup> groups;
    // The servers searched, the first first, when more than one was.
    std::vector<SearchedServer> servers;
    // The folder the folder view shows; under the page's tabLock.
    Estring folder;
};
