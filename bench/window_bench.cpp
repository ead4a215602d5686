// SPDX-License-Identifier: MIT
// Start-up of the main window, from creating the form to the window shown on screen, with the
// built-in settings. Runs on Qt's offscreen platform unless another one is chosen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <filesystem>

#include "app/main_form.h"
#include "ui/qt/qt_application.h"
#include "ui/qt/qt_form_window.h"

namespace {

void BM_WindowStartupToShown(benchmark::State& state)
{
    for (auto _ : state) {
        yfs::ui::TQtApplication application;
        application.Title = "window-bench-" + std::to_string(state.iterations());
        yfs::TMainForm form(application, [] { return yfs::LoadParametersFromText(nullptr, 0); });
        form.FormCreate();
        yfs::ui::TQtFormWindow window(form);
        application.SetMainWindow(&window);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) state.SkipWithError("window not exposed");
        QApplication::processEvents();
    }
}
BENCHMARK(BM_WindowStartupToShown)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string runtime = std::filesystem::temp_directory_path() / "yfs-window-bench";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
