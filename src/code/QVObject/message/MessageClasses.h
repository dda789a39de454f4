// The stored classes of the message application, registered by the program
// at start-up before any store loads an object.
#pragma once

// Registers "Message" and "MessageCategoryMap"; calling it again changes
// nothing.
void RegisterMessageClasses();
