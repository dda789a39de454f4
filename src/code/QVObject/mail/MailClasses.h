// The stored classes of the mail application, registered by the program at
// start-up before any store loads an object.
#pragma once

// Registers "Mail", "SentMail" and "MailDWordRelation"; calling it again
// changes nothing.
void RegisterMailClasses();
