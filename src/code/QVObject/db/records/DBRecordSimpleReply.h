// DBRecordSimpleReply: one-click replies ("good", "ok", "smile", "sad" or
// the empty mark) on a record's comments. A comment keeps the users who
// replied in order ("SimpleReplyUsers", class "Items") and each one's mark
// ("SimpleReplyValues", class "Record", by user id); the comment's author
// is told of the first reply of each user and of the withdrawal of the
// last one, under the key "c-<database id>-<record number>-<comment
// number>".
#pragma once

#include <cstdint>

// Adds, changes or (with remove) withdraws the logged-in user's reply.
// 1 when a reply changed; 0 when the record, its comments or the comment
// do not exist. HServerException 10102 for a guest; HQVException 13739 when
// the database's comments are off, 13736 when the comment settings deny
// writing to the user, 13722 when the user may not read the record;
// HServerException 10103 when replies are off, 10201 for an unknown mark.
// A refusal changes nothing.
int SimpleReply(uint32_t did, uint32_t recordNumber, uint32_t commentID, const char* mark, bool remove);
