// The sender's own copy of a new private message in the personal folders.
// One routine serves both stores: a message of the distributed store
// (its "DatabaseType" says so) also carries its file number, receivers,
// text and confirmation flag into the element, so that the folder lists can
// show and find it without opening the message's file.
#pragma once

class HObject;
class HTarget;

// Files a new "MyFolderElement" of the message in the login user's element
// map under the message's "CTime" and in both lists of "Sent"; when the
// sender does not receive the message it also enters the sender's index of
// sent messages. HServerException 101 when a list refuses it, 10102 for a
// guest.
HTarget* AddSentMessageElement(HObject* message, bool senderIsReceiver);
