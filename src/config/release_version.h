// SPDX-License-Identifier: MIT
#pragma once
// This program's own version (the release a package carries), set once in the build. The
// updater's version text of its built-in defaults ("v5.04f") is another thing and stays as it is.

namespace yfs {

// "0.5.0": CMake's project version.
const char* ReleaseVersion();

}  // namespace yfs
