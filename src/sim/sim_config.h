#pragma once
// The configuration of the simulated ASPI provider, read from the text file beside the plug-in:
// provider lines (async, trace, adapters) and one [drive] section per drive.
//
//   async=1                      complete requests later, through their events
//   trace=trace.txt              append every request to this file (relative to the config)
//   adapters=2                   host adapters reported (default: highest drive adapter + 1)
//   [drive]
//   address=0:1:0                adapter:target:lun
//   type=5                       device type (5 = CD-ROM)
//   vendor=YOVA  product=DVD-RW YD-1608  revision=1.07  vendor-info=050728
//   inquiry-hardware-id=A3       INQUIRY bytes 38-39
//   hardware-id=A3               answers the vendor hardware-ID query with a "YOVA" block
//   tray=open|closed  disc=0|1  becoming-ready=N
//   capability=11,3              capability items the vendor page reports
//   checksum=0x1234              the checksum page's firmware checksum
//   fail=5A:1:5/24/00            fail the 1st command 5Ah with that sense
//   never-complete=00:2          the 2nd TEST UNIT READY never completes
//   gone=1                       the drive has vanished

#include <string>

#include "sim/sim_aspi_provider.h"

namespace yfs::sim {

// Fills the provider from the text; the error text names the line it cannot read, empty on
// success. `baseDirectory` resolves a relative trace file.
std::string ConfigureSimProvider(TSimAspiProvider& provider, const std::string& text, const std::string& baseDirectory);

inline constexpr const char* SimProviderConfigName = "wnaspi32-sim.ini";

}  // namespace yfs::sim
