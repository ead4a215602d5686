// SPDX-License-Identifier: MIT
#pragma once
// The check the provider library and its folder must pass before the library is loaded, for a
// security descriptor given in the system's text form (SDDL): what an installation folder's
// descriptor looks like can be checked without making such a folder.

#include <string>

namespace yfs::platform {

// Why an object with this descriptor could be changed by an account other than this user, the
// administrators, the system and the installer service; empty when it could not.
std::string UntrustedDescriptorBecause(const std::string& sddl, const char* what);

}  // namespace yfs::platform
