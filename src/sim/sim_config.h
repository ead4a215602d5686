// SPDX-License-Identifier: MIT
#pragma once
// The configuration of the simulated drives, read from the text file beside the plug-in
// (wnaspi32-sim.ini): provider lines (async, trace, adapters) and one [drive] section per drive.
// The same text can set up the pass-through attachment, where `letter` places each drive.
//
//   async=0                      complete requests at once (default 1: later, on a thread of the
//                                provider's own, setting the event each request carries)
//   async-ms=40                  ... that many milliseconds after they arrive (default 0)
//   trace=trace.txt              append every request to this file (relative to the config)
//   adapters=2                   host adapters reported (default: highest drive adapter + 1)
//   decline-restart=1            tell the updater these drives are simulated: it shows that it
//                                does not restart the computer instead of restarting it
//   [drive]
//   address=0:1:0                adapter:target:lun (ASPI provider)
//   letter=D                     drive letter (pass-through attachment)
//   type=5                       device type (5 = CD-ROM)
//   vendor=YOVA  product=DVD-RW YD-1608  revision=1.07  vendor-info=050728
//   inquiry-hardware-id=A3       INQUIRY bytes 38-39
//   hardware-id=A3               answers the vendor hardware-ID query with a "YOVA" block
//   tray=open|closed  disc=0|1  becoming-ready=N
//   take-disc=1                  someone takes the disc out as soon as the tray opens
//   capability=11,3              capability items the vendor page reports
//   checksum=0x1234              the checksum page's firmware checksum (default: the flash's)
//   max-reply=N                  no reply longer than N bytes
//   sense-format=70|F0           sense byte 0 (F0h: the valid bit set, as ATAPI drives send it)
//   trace-limit=1024             commands the drive's own trace keeps
//   Flash (a drive without flash-type takes no flash commands):
//   flash-type=1..7|cvt          the command set: the ATAPI flash type, or the CVT block write
//   flash-size=2M                bytes of flash (a number, 0x hex, or with K or M)
//   flash-reserved=0x1F0000+0x100,0x1FFF00+0x100   the drive's own ranges, address+length
//   flash-file=drive0.bin        the state file: the raw flash image, written at every commit
//                                and read at start when it exists (relative to the config)
//   flash-init=firmware.bin|zeros|ff   the firmware when there is no state file: a raw image at
//                                address 0 (the rest FFh), or all zeros, or all FFh (default)
//   check-image-sum=0|1          check the ALI image sum / the MTK commit's header checksum
//                                against the byte sum of the whole download as received, its
//                                reserved ranges included (default 1: a strict drive)
//   busy-ms=2000                 time the drive writes a committed download
//   busy-ascq=0x08               NOT READY 04h/this while writing (default: 08h MTK3, else 07h)
//   busy-forever=1               the drive never finishes writing
//   revision-after-flash=1.07    the revision the drive reports once a flashed firmware has
//                                started, whatever the flash holds (empty: blanks)
//   Faults:
//   fail=5A:1:5/24/00            fail the 1st command 5Ah with that sense
//   fail=5A.A0:2:3/0C/00         fail the 2nd 5Ah vendor block whose byte 5 is A0h
//   never-complete=00:2          the 2nd TEST UNIT READY never completes
//   signal=5A.A0:2:TERM          the process gets SIGTERM as the 2nd 5Ah/A0h block arrives (INT,
//                                TERM or HUP): a user's Ctrl-C or the system's request to end
//   unit-attention=1|6/29/00     the first command meets a unit attention (default 6/28/00)
//   vanish-at=N                  the drive leaves the bus at its Nth command
//   lying-write=0x1234           a download is stored with the byte at that address inverted
//   gone=1                       the drive has vanished

#include <string>

#include "sim/sim_aspi_provider.h"
#include "sim/sim_pass_through.h"

namespace yfs::sim {

// Fills the provider from the text; the error text names the line it cannot read, empty on
// success. `baseDirectory` resolves relative file names.
std::string ConfigureSimProvider(TSimAspiProvider& provider, const std::string& text, const std::string& baseDirectory);

// Fills the pass-through attachment from the same text: each [drive] at its `letter`.
std::string ConfigureSimPassThrough(TSimPassThrough& passThrough, const std::string& text,
                                    const std::string& baseDirectory);

inline constexpr const char* SimProviderConfigName = "wnaspi32-sim.ini";

}  // namespace yfs::sim
