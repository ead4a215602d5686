// SPDX-License-Identifier: MIT
#pragma once
// What every procedure shares with the window: log lines, message pumping, the warning banner,
// the drive wait as a result, and the pieces of the image a command carries.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "flash/flash_context.h"

namespace yfs {

// Appends a line to the log list, selects it and repaints the list at once.
void AddLogLine(SFlashContext& context, const std::string& text);
// Removes the oldest line of the log list.
void DeleteFirstLogLine(SFlashContext& context);
// Lets the application dispatch every pending window message.
void PumpWindowMessages(SFlashContext& context);
// Sleeps on the clock in short slices, repainting the window between them (without dispatching
// user input): the window stays painted through every pause of a procedure.
void SleepRepainting(SFlashContext& context, std::uint32_t ms);
// Tells the front end that the flash enters this stage.
void EnterPhase(SFlashContext& context, EFlashPhase phase);
// Tells the front end that the stage has come to the bank at `place` (from 0) of `count`.
void EnterBank(SFlashContext& context, std::uint32_t place, std::uint32_t count);
// Pumps once, then the three lines that tell the user not to interrupt.
void ShowWarningBanner(SFlashContext& context);

// The window's drive wait; the failure text when the drive has stopped answering.
TFlashResult WaitReady(SFlashContext& context, EDriveIndex drive);

// The image as far as both its recorded length and its buffer reach.
std::span<std::uint8_t> FlashImage(SFlashContext& context);

// `count` bytes of the image from `offset`: the image itself where it holds them all, otherwise a
// copy in `scratch` with zero bytes past the image end.
std::uint8_t* ImagePiece(std::span<std::uint8_t> image, std::size_t offset, std::size_t count,
                         std::vector<std::uint8_t>& scratch);

// From the failed command's sense: true when the drive refused it outright (ILLEGAL REQUEST).
bool DriveRefusedLastCommand();

}  // namespace yfs
