// The stored classes of the calendar indexes: the calendar map with its two
// node classes, and the banner calendar with its node class. They belong to
// the application classes that the program registers at start-up, before
// any store loads an object.
#pragma once

// Registers "CalendarMap", "SpotNode", "RegularNode", "BannerMap" and
// "BannerNode"; calling it again changes nothing.
void RegisterCalendarClasses();
