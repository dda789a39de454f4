// A private message of the "Message" store made in one call, as the sample
// data builder makes them: the message with its receivers, their received
// lists, its attachments and the sender's copy in the "Sent" folder. Every
// check runs before anything is made; file access comes from the receivers
// the message stores, never from the argument list.
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/message/DistributedFollows.h"

class HProperties;

// A message from the login user with the request's "Subject", "Data",
// "HtmlData", "Group", "URL", "UseConfirm", "EditableByReceivers" and term,
// the uploads or else the user's draft files "File"; its id. Receivers that
// are no users are passed over. HServerException 10102 for a guest;
// HQVException 14801 when no receiver is a user; the term's codes; the
// draft lookup's 501 and HQVException 14906 for the draft files;
// HServerException 101 when the sent copy cannot be filed.
uint32_t CreateSampleMessage(const HProperties& args, const std::vector<FollowUpload>& uploads,
                             const uint32_t* receiverIDs, int32_t count);
