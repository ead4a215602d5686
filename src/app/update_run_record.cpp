// SPDX-License-Identifier: MIT
#include "app/update_run_record.h"

namespace yfs {

// Turns the two results of an update run into fixed lower-case texts for its reports. Neither
// switch has a default label: values without a text of their own break out to the return below,
// which also catches a number outside the enum.
const char* UpdateOutcomeName(EUpdateOutcome outcome)
{
    using E = EUpdateOutcome;
    switch (outcome) {
    case E::Complete: return "complete";
    case E::Unconfirmed: return "unconfirmed";
    case E::NoDrive: return "no drive selected";
    case E::Cancelled: return "cancelled";
    case E::RestartForAutoInsert: return "restart needed before flashing";
    case E::NotSupported: return "flash type not supported";
    case E::FlashFailed: return "flash failed";
    case E::VerifyFailed: return "verification failed";
    case E::Refused: return "refused before the flash";
    case E::InterruptedDuringFlash: return "interrupted during the flash";
    // A run still marked Running thus reads the same as one that never started.
    case E::None:
    case E::Running: break;
    }
    return "not run";
}

const char* RestartOutcomeName(ERestartOutcome outcome)
{
    using E = ERestartOutcome;
    switch (outcome) {
    case E::Simulated: return "simulated";
    case E::Requested: return "requested";
    case E::Failed: return "failed";
    case E::None: break;
    }
    return "no";
}

}  // namespace yfs
