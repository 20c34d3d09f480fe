// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>

#include "foundation/Estring.h"
#include "foundation/MutexSem.h"

// The process-wide values the transfer code reads that the session does not
// already hold (listen port, firewalled flag and upload limit live in the
// session's CNapsterSettings). The app copies its download directory here
// whenever it loads or changes it; transfer threads read it at any moment.
class CTransferSettings {
public:
    // A copy taken under the lock. Ends with a backslash unless empty.
    Estring DownloadDirectory() const;
    // Appends a backslash when the text is not empty and lacks one.
    void SetDownloadDirectory(const char* directory);

    // Uploads one nick may have at once; 0 or more than the total upload
    // limit (the session's) means the total limit.
    std::atomic<int> maxUploadsPerUser{0};

    // Downloads at once, in total and from one nick (0: no limit); beyond
    // them a download waits in the queue.
    std::atomic<int> maxDownloads{10};
    std::atomic<int> maxDownloadsPerUser{3};
    // Attempts of a queued download before it gives up (0: never).
    std::atomic<int> retryLimit{20};
    // Caps on the total rates in KB/s (0: none).
    std::atomic<int> uploadRateKBps{0};
    std::atomic<int> downloadRateKBps{0};

    // Waits the program fixes; tests shorten them.
    std::atomic<int> socketTimeoutSeconds{180};  // every peer socket wait
    std::atomic<int> pushWaitTurns{90};          // turns of a push wait
    std::atomic<int> pushTurnMilliseconds{1000};
    std::atomic<int> pingTimeLimitMs{10000};
    std::atomic<int> replySeconds{180};  // wait for the 204
    // The first pause of a queued download's retries; the later ones grow
    // from it as from 30 s (to 1 min, 2 min, 5 min, then 10 min).
    std::atomic<int> retryPauseSeconds{30};
    // The pauses after "SEND" and after "GET", so that the other side
    // receives the word alone: strict sharers refuse a word that arrives
    // together with the request line, and on loopback or a LAN both would
    // otherwise be there before their first receive.
    std::atomic<int> pushSendPauseMs{200};
    std::atomic<int> getPauseMs{100};
    // How long a whole request line may still grow (a number split across
    // segments) before it is taken.
    std::atomic<int> requestSettleMs{50};
    // How long a direct browse waits for the peer's answer (and, when the
    // peer is firewalled, for its connection) before the server browse.
    std::atomic<int> directBrowseSeconds{5};
    // A peer that connected has this long to send its whole request; then
    // the connection is dropped. Real peers send it at once; 30 s leaves
    // room for a slow link without letting idle connections pile up.
    std::atomic<int> requestSeconds{30};
    // How long a 608 keeps an upload slot for the nick it answered, waiting
    // for its GET or push request: as long as a downloader waits for a push.
    std::atomic<int> uploadPromiseSeconds{90};
    // Connection threads of the upload server at once; at the bound the
    // accept thread waits for one to end and newcomers wait in the listen
    // queue. Waiting and uploading connections have bounds of their own
    // below it: this one holds whatever else comes.
    std::atomic<int> connectionThreadLimit{200};

private:
    mutable MutexSem lock;
    Estring downloadDirectory;
};
