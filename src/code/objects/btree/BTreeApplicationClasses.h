// The B-tree classes that belong to the application classes the program
// registers at start-up, before any store loads an object: the unique text
// maps and the large record with its node class.
#pragma once

// Registers "UniqueStringMap", "UniqueStringRelation", "LargeRecord" and
// "LargeRecordNode"; calling it again changes nothing.
void RegisterBTreeApplicationClasses();
