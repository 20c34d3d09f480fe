// The help panels.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/resources/Resources.h"

// The help panels, by the names the pages and windows ask for: the page's
// tab text without "~", and the dialogs' own names.

namespace {

const char loginHelp[] = R"(<h2>Login</h2>
<p>Choose an account in <b>Account</b> and press <b>Login</b>. Quendrix asks
the account's server (or the meta-server it names) for a Napster server,
connects and logs in. When the status bar says <i>Ready</i> you can search,
chat and share; your shared directories are announced to the server in the
background.</p>
<p><b>Logout</b> ends the session. Uploads already running go on.</p>
<p>When the connection to the server is lost, Quendrix logs in again by
itself with the same account after a pause that grows (5 s, 15 s, 30 s,
1 min, then every 2 min); the status bar counts down. It then shares your
files again, watches your friends, joins the channels whose windows are
open and lets the queued downloads go on. <b>Logout</b> stops the
countdown; <b>Reconnect automatically</b> on the Configuration page turns
it off. A login the server refused is not tried again.</p>
<p><b>Accounts</b> opens the list of accounts, where you add, change and
delete them, or register a new nick on a server. <b>Servers</b> opens the
list of servers you keep, from which you connect to one.</p>
<p>The large field shows the server's message of the day, its notices and
broadcast messages, and the program's notes about the connection (lost,
logged in again, settings told to the server, pings).</p>)";

const char searchHelp[] = R"(<h2>Search</h2>
<p>Type words of the file name into <b>Song</b>, for example
<i>artist - title</i>, and press <b>Search</b>. Words before the dash and
after it are both looked for. The list beside it chooses what is
searched for: <i>MP3</i> files, as servers search by default, other
<i>Audio</i> files (Ogg, FLAC, WAV and the like), <i>Video</i>,
<i>Pictures</i>, or <i>All media</i>. Servers that know only MP3 answer
the others with an error. Such files come with their size; servers give no
bit rate or time for them, and the <b>Type</b> column (at the right end of
the list) says what each file is.</p>
<p>Among the words you may also type: <i>-word</i> to leave out files whose
name holds the word; <i>br&gt;=192</i> for the bit rate; <i>freq=44100</i>
for the sample rate; <i>size&gt;3MB</i> (or k, G) for the file size;
<i>len&lt;300</i> or <i>len&lt;=4:30</i> for the playing time; and
<i>type:video</i> (mp3, audio, video, application, image, text or any) on
servers that list other files, which goes before the list's choice. The comparisons are &gt;=, &lt;=, &gt;, &lt;
and =.</p>
<p><b>Quality</b> limits the bit rate: with <b>Equal</b>, <b>Min</b> or
<b>Max</b> the files must have exactly, at least or at most that rate;
<i>Any</i> sets no limit. <b>Speed</b> asks for users with at least that
line speed.</p>
<p>Each search and each list of a user's files opens a tab of its own
above the list; click a tab to see its results again, or its cross to
close it. With <b>Group</b> checked, a file that several users offer
(the same size and signature, or without a signature the same name and
size) is one row with the number of its sources; its download starts from
one of them and goes on from the next when one fails. With
<b>Folders</b> checked, a user's files show as that user's folders:
double-click a folder to open it, <b>..</b> to go back up, and choose
<b>Download folder</b> from a folder's menu to fetch every file in it.</p>
<p>Choose <b>Keep the search in the wishlist</b> from a result's menu to
have the search of that tab repeated on its own every 10 to 30 minutes
while you are logged in. Files it finds that it had not found before open
a tab of their own and you are notified; choose the entry again to stop.
<b>Keep it and download new matches</b> does the same and also downloads
every file it finds anew.</p>
<p>Double-click a result to download it. A <b>*</b> in the first column
marks a file you have partly downloaded already: the download resumes it.
A check mark there marks a file you have already, in your download
directory or your shares (same name and size).
Right-click a result to sort the list, see information about the user,
list all the user's files, add the user to your friends or remove the
user from them, chat, ignore or unignore the user, or ping the user. A
result whose file is in the download directory whole already asks before
it downloads a second copy.</p>)";

// Kill and Clear are the captions of the page's two buttons. CPS and ETA are explained here
// because they are abbreviations the user meets in the list.
const char transfersHelp[] = R"(<h2>Transfers</h2>
<p>Every download and upload of this session, refreshed once a second:
its state, how much has been transferred, the speed in bytes per second
(<b>CPS</b>) and the time still needed (<b>ETA</b>).</p>
<p><b>Kill</b> stops the selected transfer. <b>Clear</b> removes the
finished, stopped and failed ones from the list. Right-click a transfer
for information about the user, the user's files, friends and chat, to
ignore or unignore the user, or to ping the user.</p>)";

const char chatHelp[] = R"(<h2>Chat</h2>
<p>On the left is your friends list: type a nick into <b>Nick</b> and press
<b>Add</b>. Friends who are online carry a green mark. Double-click a friend
to chat privately; right-click for the friend's files, information, to
delete, ignore or ping the friend.</p>
<p>On the right, <b>Get channel list</b> fetches the server's channels with
their number of users and subject; the counts of channels you are on
follow who joins and leaves. Double-click a channel, or choose it and
press <b>Join</b>, to join it in a window of its own; a channel typed into
<b>Channel</b> is joined by <b>Join</b> or Enter. The channels an
account joins after each login are set in its Account Edit dialog.</p>
<p>At most 20 private conversations that others start open windows of
their own (the setting ChatWindowLimit); more wait, with their lines, and
the button beside <b>Channel</b> says how many: press it to open the one
that waited longest. Chat and channel windows keep their last 5,000 lines
(ChatScrollback); a chat log, when on, keeps every line.</p>
<p><b>Ignored</b> lists the nicks you ignore (choose <i>Ignore</i> in any
menu of a user, where <i>Unignore</i> takes its place while the nick is
ignored): their private messages, channel messages and actions are not
shown, and channel lists and chat windows mark them <i>(ignored)</i>. <b>Unignore</b> takes the chosen nick off the list. The list is
kept for each account, and given to servers that keep one.</p>
<p><i>Ping</i> in a user's menu measures the time to the user's program and
back; without an answer within 30 s the program says so.</p>)";

const char configurationHelp[] = R"(<h2>Configuration</h2>
<p><b>Link Speed</b> is the speed of your connection as other users see
it. While you are logged in, a new link speed, listen port or e-mail
address is told to the server at once (the Login page's log says so);
otherwise the link speed and port go with the next login.</p>
<p><b>Download directory</b> is where downloaded files are written.
<b>Share directory</b> names the directories whose MP3 files you share;
separate several with <b>;</b>. With <b>Recurse subdirectories</b> their
subdirectories are shared too. While you are logged in, a file copied into
a share is offered once the copy is complete, and one deleted or moved away
is withdrawn; downloads in progress (<i>.part</i>) are not offered.
<b>Rescan</b> looks at every share again, for files changed in place. MP3 files under 310,000 bytes are not
shared; the Login page's log says how many were left out. <b>Share all media</b> shares their Ogg,
FLAC, Opus, M4A, AAC, WAV, video and picture files as well, on servers that
take them (the Login page's log says when a server does not; MP3 files are
shared either way). It is off until you check it, so that pictures and
videos in a share directory are not offered unasked; it takes effect at the
next login or change of the share directories.</p>
<p><b>Listen port</b> is the TCP port other users connect to for your
files (6699 unless you change it). Check <b>Behind firewall</b> when
nobody can connect to you: files are then pushed instead.
<b>Max uploads</b> is how many uploads may run at once (0 to 1000).
<b>Search results to ask for</b> is how many results a search asks the
server for (100 unless you change it; servers may send fewer).</p>
<p><b>Reconnect automatically</b> logs in again after a lost connection.
The <b>Notify</b> boxes choose the desktop notifications: private messages
whose window is not active, friends coming online or going offline, and
downloads that complete or fail for good. <b>Tray icon</b> shows an icon in
the system tray with the number of unread private messages; a click on it
opens the main window. <b>Chat line times</b> puts the time before each
line of chat and channel windows. With <b>Refuse uploads to ignored
users</b> ignored nicks cannot download from you. <b>Log chats in</b>
appends each private chat and channel to a file of its own (for example
<i>bob.log</i>) in the directory typed beside it. <b>E-mail</b> is the
address the server knows.</p>
<p>Changes take effect at once and are saved when you quit.</p>)";

// New, Delete and Done are the captions of the dialog's buttons; Done is the DID_OK button, so it
// closes the list like an OK.
const char accountsHelp[] = R"(<h2>Accounts</h2>
<p>The accounts you log in with: a name of your choice, the server and the
nick. <b>New</b> adds an account, <b>Delete</b> removes the selected one,
and a double-click changes it. <b>Done</b> closes the list.</p>)";

// Port 8875 is the one in DefaultMetaServer, so a new default there calls for a new number here.
// The sentence about the dialog staying open explains the wait during which the IdRegisterProgress
// line can report. The blank between channel names is input syntax for the Join channels field.
const char accountEditHelp[] = R"(<h2>Account Edit</h2>
<p><b>Account name</b> is how the account appears in the Login page's list.
<b>Nick</b> and <b>Password</b> are those of your Napster account; the
password is stored encrypted.</p>
<p>Under <b>Server</b> keep the default meta-server, or choose
<b>Other</b> and type <i>host:port</i> of a meta-server (port 8875) or of a
server.</p>
<p>With <b>Create on server</b> checked, OK first registers the nick on the
server; the dialog stays open until the server has answered.</p>
<p><b>Join channels</b> names the channels, separated by blanks, that are
joined after each login with this account. A new password for the account
that is logged in is told to the server at once.</p>)";

const char serversHelp[] = R"(<h2>Servers</h2>
<p>The Napster network today is many OpenNap servers, each run by its own
people; some belong together as one network. This list keeps the servers
you use with what the last login found there: when it was tried, whether
the server took the login, its users and files, and how long the login's
answer took.</p>
<p><b>Add</b> takes a server's host, port, a name and its network;
<b>Edit</b> (or a double-click) changes the selected one and <b>Remove</b>
deletes it. <b>Import</b> reads a list of servers from a file or from text
you paste, one server a line: <i>host:port name</i> (or <i>host port
name</i>); lines starting with # are passed over, and lines that name no
server are counted and left out. Servers a meta-server names at login join
the list by themselves.</p>
<p><b>Connect</b> logs in to the selected server with the account whose
server it is. Without one, the Account Edit dialog opens for a new account
on that server: type a nick and a password (with <b>Create on server</b>
the nick is registered first) and the login follows.</p>
<p>To try Quendrix on one machine, start <i>quendrix-test-server</i> (in a
source checkout <i>scripts/run.sh</i> starts it) and connect to
127.0.0.1:8888. Real servers are listed by the OpenNap networks; most run
OpenNap-NG.</p>)";

const char channelHelp[] = R"(<h2>Channel window</h2>
<p>Type a line and press Enter to send it to the channel. Commands start
with a slash: <b>/me</b> <i>text</i> sends an action, <b>/topic</b>
<i>text</i> sets the channel's topic; <b>/help</b> lists them all. Up and
Down bring back the lines you typed before. Tab after the first letters of
a nick completes it. A line that starts with two slashes is sent from the
second one on.</p>
<p>In chat and channel windows alike: <b>/join</b> <i>#channel</i>,
<b>/part</b> [<i>#channel</i>], <b>/msg</b> <i>nick text</i>,
<b>/query</b> <i>nick</i> (a private window), <b>/whois</b> <i>nick</i>,
<b>/ping</b> <i>nick</i>, <b>/ignore</b> and <b>/unignore</b> <i>nick</i>,
<b>/me</b> <i>text</i>. A channel's operators also have <b>/kick</b>
<i>nick [reason]</i>, <b>/ban</b> and <b>/unban</b> <i>nick</i>,
<b>/clearbans</b>, <b>/op</b> and <b>/deop</b>, <b>/voice</b> and
<b>/devoice</b>, <b>/muzzle</b> and <b>/unmuzzle</b>, <b>/invite</b>
<i>nick</i> and <b>/clear</b>; the server refuses them to anyone else and
says so. A command it does not know, the window says so; nothing is sent.</p>
<p>The list on the left shows the channel's users: double-click one to chat
privately, right-click for more.</p>
<p>Closing the window leaves the channel. While the program is logged out
or reconnecting the window stays open and says so; the channel is joined
again at the next login.</p>)";

const PMHelpPanel panels[] = {
    {"Login", loginHelp},
    {"Search", searchHelp},
    {"Transfers", transfersHelp},
    {"Chat", chatHelp},
    {"Configuration", configurationHelp},
    {"Accounts", accountsHelp},
    {"accountedit", accountEditHelp},
    {"channelwin", channelHelp},
    {"Servers", serversHelp},
};

}  // namespace

// The view covers the whole array and takes its length from it, so a new panel needs only a new
// row above.
std::span<const PMHelpPanel> HelpPanels() { return panels; }
