#pragma once

namespace quorvant {

// What a run gives up, in two steps, so that a fault that the bank's answer exploits finds little
// to use: everything the program does after start-up reads, draws and writes to the descriptors
// it was given. Each step takes what the kernel offers and goes on without what it lacks, so a
// kernel without these features runs the program as before.

// At start: no program can be started, no file written, created, renamed or removed anywhere, no
// input pushed into a terminal, and no privilege gained. Reading files and listing directories
// stay, and so does writing to the descriptors already open, standard output and error among
// them, whatever they are.
void RestrictBeforeExchange();

// Once the answer is in: no socket can be made, connected or bound either, on any thread (a
// connected pair, which reaches nothing outside the process, can).
void RestrictAfterExchange();

}  // namespace quorvant
