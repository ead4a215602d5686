#include "main/console/console_run.h"

#include <cstdio>

#include "drive/atapi_transport.h"
#include "main/console/console_view.h"
#include "main/updater_form.h"
#include "ui/scripted_application.h"

namespace yfs::console {

namespace {

const char* OutcomeText(TMainForm::EUpdateOutcome outcome)
{
    using E = TMainForm::EUpdateOutcome;
    switch (outcome) {
    case E::Complete: return "complete";
    case E::NoDrive: return "no drive selected";
    case E::Cancelled: return "cancelled";
    case E::RestartForAutoInsert: return "restart needed before flashing";
    case E::NotSupported: return "flash type not supported";
    case E::FlashFailed: return "flash failed";
    case E::VerifyFailed: return "verification failed";
    default: return "not run";
    }
}

}  // namespace

int RunConsoleUpdate(const SConsoleOptions& options)
{
    if (!options.Yes) {
        std::fprintf(stderr, "yfs-updater --console: add --yes to answer the questions of the update run\n");
        return 2;
    }
    ui::TScriptedApplication application;
    TAtapiImp transport;
    TScopedAtapiTransport useTransport(transport);
    std::unique_ptr<TMainForm> owned = MakeUpdaterForm(application);
    TMainForm& form = *owned;
    TConsoleView view(form.ListBox1, form.ProgressBar1, stdout);
    form.SetObserver(&view);

    int discAnswers = 0;
    bool discStayed = false;
    application.Answer = [&](const ui::SShownBox& box) {
        if (box.Text == RestartQuestion) return ui::IDNO;
        if (box.Text == RemoveDiscQuestion && ++discAnswers > DiscRemovalAnswers) {
            discStayed = true;
            return ui::IDCANCEL;
        }
        return (box.Flags & 0x0F) == ui::MB_YESNO ? ui::IDYES : ui::IDOK;
    };
    application.Shown = [&view](const ui::SShownBox& box, int answer) { view.BoxShown(box, answer); };

    form.FormCreate();
    if (!application.ShowMainForm || application.Terminated) {
        std::fprintf(stderr, "yfs-updater --console: another instance of this updater runs\n");
        return 1;
    }
    std::printf("caption: %s\n", form.Caption().c_str());
    if (options.File) {
        application.DialogAnswers.push_back(*options.File);
        form.BitBtn1Click();
    }
    for (std::size_t i = 0; i < form.SelDevice.Items().size(); ++i)
        std::printf("drive[%zu]: %s\n", i, form.SelDevice.Items()[i].c_str());
    if (!form.Edit1.Text().empty()) std::printf("firmware: %s\n", form.Edit1.Text().c_str());
    if (!form.Edit2.Text().empty()) std::printf("checksum: %s\n", form.Edit2.Text().c_str());
    if (!form.BitBtn2.Enabled() || form.SelDevice.Items().empty()) {
        std::fprintf(stderr, "yfs-updater --console: nothing to flash: Start is not enabled\n");
        form.FormClose();
        return 1;
    }
    form.SelDevice.Choose(0);
    std::printf("start: drive[0]\n");
    std::fflush(stdout);
    form.BitBtn2.Click();

    const TMainForm::EUpdateOutcome outcome = form.LastUpdateOutcome;
    if (discStayed)
        std::fprintf(stderr, "yfs-updater --console: the disc is still in the drive after %d answers: "
                             "remove it and start again\n", DiscRemovalAnswers);
    const bool complete = outcome == TMainForm::EUpdateOutcome::Complete && !discStayed;
    std::printf("outcome: %s\n", OutcomeText(outcome));
    if (!complete && !form.LastFailureText.empty())
        std::fprintf(stderr, "yfs-updater --console: %s\n", form.LastFailureText.c_str());
    form.FormClose();
    form.SetObserver(nullptr);
    return complete ? 0 : 1;
}

}  // namespace yfs::console
