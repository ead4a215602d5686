// SPDX-License-Identifier: MIT
#pragma once
// Simulated drives behind a transport of their own, on the virtual clock: either behind the
// platform's pass-through call (the built-in adapter runs unchanged) or behind an ASPI provider.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drive/atapi_transport.h"
#include "drive/pass_through_adapter.h"
#include "platform/clock.h"
#include "sim/sim_aspi_provider.h"
#include "sim/sim_pass_through.h"

namespace yfs::test {

class TSimTransport {
public:
    TSimTransport() : useClock_(Clock), usePassThrough_(PassThrough) {}

    // Starts the transport over the built-in adapter with the drives added to PassThrough.
    TAtapiImp& StartBuiltIn()
    {
        STransportOptions options;
        options.ProviderDirectory = "/nonexistent";
        options.Print = [this](const std::string& line) { Printed.push_back(line); };
        options.DeclinesRestart = DeclinesRestart;
        options.CommandObserver = CommandObserver;
        UseAdapter(options, adapter_);
        return Start(options);
    }

    // Starts the transport over the simulated ASPI provider.
    TAtapiImp& StartProvider()
    {
        STransportOptions options;
        options.Print = [this](const std::string& line) { Printed.push_back(line); };
        options.Provider = SAspiEntryPoints{[this] { return Provider.GetASPI32SupportInfo(); },
                                            [this](void* block) { return Provider.SendASPI32Command(block); }};
        options.DeclinesRestart = DeclinesRestart;
        options.CommandObserver = CommandObserver;
        return Start(options);
    }

    TAtapiImp& Transport() { return *transport_; }
    TPassThroughAdapter& Adapter() { return adapter_; }

    platform::TVirtualClock Clock;
    sim::TSimPassThrough PassThrough;
    sim::TSimAspiProvider Provider;
    std::vector<std::string> Printed;
    // What the provider answers when asked whether it declines restarts (a demo's drives).
    std::function<bool()> DeclinesRestart;
    // Told of every command the transport sends (set before the start to see the scan too).
    std::function<void(const SCommandRecord&)> CommandObserver;

private:
    TAtapiImp& Start(const STransportOptions& options)
    {
        transport_ = std::make_unique<TAtapiImp>(options);
        useTransport_ = std::make_unique<TScopedAtapiTransport>(*transport_);
        return *transport_;
    }

    platform::TScopedClock useClock_;
    platform::TScopedScsiPassThrough usePassThrough_;
    TPassThroughAdapter adapter_;
    std::unique_ptr<TAtapiImp> transport_;
    std::unique_ptr<TScopedAtapiTransport> useTransport_;
};

}  // namespace yfs::test
