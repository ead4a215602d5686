// SPDX-License-Identifier: MIT
#pragma once
// Files and folders as each system has them, for the files the programs write beside a run (the
// update history, the command trace): opened without following a link at the path, folders made
// private, paths told absolute, the time in UTC. One implementation per system.

#include <cstdio>
#include <string>
#include <string_view>

namespace yfs::platform {

// The characters that separate a path's folders: "/" (and "\\" on Windows).
const char* PathSeparators();

// The folder for the state a program keeps for this user when XDG_STATE_HOME names none:
// ~/.local/state, or on Windows the user's own application data on this machine
// (%LOCALAPPDATA%). Empty when the environment names no such folder.
std::string UserStateFolder();

// Whether `path` names its place from the root (on Windows with or without a drive letter).
bool IsAbsolutePath(std::string_view path);

// Makes one folder, private to this user where the system has modes (0700). True when it was made
// or is there already; otherwise false with the reason in `error`.
bool MakeFolder(const std::string& folder, std::string& error);

// Opens `path` to append to, created private to this user when missing. It is never opened
// through a symbolic link at the path, never waited on (a FIFO without a reader), and only when
// it is a regular file; otherwise -1, with the reason in `error`. The descriptor is not inherited
// and writes to it go on at the end of the file.
int OpenRegularFileToAppend(const std::string& path, std::string& error);

// Creates `path` for writing (emptied when it exists), never through a symbolic link at the
// path. None, with the reason in `error`, when it cannot.
std::FILE* CreateFileToWrite(const std::string& path, std::string& error);

// Opens `path` to read its bytes as they are: binary, not inherited, and without waiting (a FIFO
// or a device never holds the caller up). A descriptor, or -1 with errno set.
int OpenToRead(const std::string& path);

// What stands at a path, the path itself looked at (a symbolic link is not followed).
enum class EPathKind { Nothing, Regular, Link, Directory, Fifo, Socket, Device };
EPathKind KindAtPath(const std::string& path);

// Makes a descriptor binary (Windows opens some in text mode); nothing elsewhere.
void MakeBinary(int descriptor);
// Gives the file of a descriptor the mode (nothing where files have no owner, group and others);
// 0 on success, otherwise -1 with errno set.
int SetFileMode(int descriptor, unsigned mode);
// Flushes a descriptor's file to the disk; 0 on success, otherwise -1 with errno set.
int FlushToDisk(int descriptor);

// The current time in UTC as "2026-12-15T16:40:00Z".
std::string UtcTimeText();

}  // namespace yfs::platform
