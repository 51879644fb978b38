// Editing a command's options and making and dropping clones: a clone is a
// name "LimeSifter00" to "LimeSifter09" and its profile, nothing more.
#pragma once

#include <cstdint>
#include <string>

namespace limesifter {

struct Platform;
class Registry;

constexpr int kCloneSlots = 10;

// "LimeSifter" followed by the slot as two digits.
std::string CloneName(int slot);

// Shows the options dialog for the command and stores the outcome: on OK
// the box, otherwise bit 0 as it was read (0 without a profile). Only bit 0
// is kept. When the store failed to answer the read, only OK writes: a
// cancelled or failed dialog leaves the store as it was.
void SetProfile(Platform& platform, const char* command_name);

// Takes the lowest free slot whose profile can be written; the new clone
// gets the style of the last slot read in this scan (0 for slot 0). A slot
// is free only when it has no profile: one the store failed to answer for
// is passed over. Writes the name and its zero into `buffer` only on
// success. The scan holds the store's exclusive lock, so scans in two
// processes never take one slot.
bool GetNewClone(Registry& registry, char* buffer);

// Deletes the profile of whatever name it is given.
void ReleaseClone(Registry& registry, const char* command_name);

}  // namespace limesifter
