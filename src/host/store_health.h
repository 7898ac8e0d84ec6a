#pragma once
// What a store says about itself, so the game can tell the player when progress is not safe
// instead of showing an empty profile or a rising bank that never reaches the disk.

#include <string>

namespace host {

enum class StoreProblem {
    None,
    DiskFull,     // a write found no room
    ReadOnly,     // the folder or the file cannot be written
    Locked,       // another program holds the file's lock
    CannotOpen,   // the file cannot be opened at all
    WriteFailed,  // a write failed for another reason
    OtherKey,     // the encrypted values were sealed with other secrets
    MovedAside,   // the file was damaged, kept aside under another name, and a new one begun
};

struct StoreHealth {
    // False when values on the disk could not be read: what the store answers is not the
    // player's progress, and no screen may show it as such (a bank of 0).
    bool readable = true;
    // False while changes do not reach the disk; they stay pending and are retried.
    bool saving = true;
    StoreProblem problem = StoreProblem::None;
    // The system's words, for the log.
    std::string detail;

    bool Fine() const { return problem == StoreProblem::None; }
};

}  // namespace host
