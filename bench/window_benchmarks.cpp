// The window's whole Load, offscreen, and its reload of the file it follows, against the
// model's load of the same file. The million cities load in a fresh process each time, as at a
// start: its memory is touched for the first time (o3bench --time-window-load, o3floor
// time-load); the reload and the thousand cities load again and again in this one.
#include "bench_images.h"
#include "child_process.h"
#include "dialogs.h"
#include "save_game.h"
#include "tfrm_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

// Answers every file dialog with one path; there are no questions on Load.
class FixedFile : public Dialogs {
public:
    explicit FixedFile(QString path) : path_(std::move(path)) {}
    std::optional<QString> chooseFile(QWidget*, const QString&, const QString&) override { return path_; }
    void showMessage(QWidget*, const QString& text) override { qFatal("unexpected message: %s", qPrintable(text)); }
    bool askToConfirm(QWidget*, const QString&, const QString&) override { return false; }
    UnsavedEdits askAboutUnsavedEdits(QWidget*, const QString&) override { return UnsavedEdits::Cancel; }

private:
    QString path_;
};

// Clicks "&Load Savegame" and lets the window lay out and paint what it shows.
void LoadInWindow(TfrmMain& window)
{
    window.findChild<QPushButton*>(QStringLiteral("btnLoad"))->click();
    QApplication::processEvents();
}

void WindowLoad(benchmark::State& run, BenchImage (*make)(), const char* name)
{
    const std::string path = WriteBenchFile(name, make());
    EditorState state;
    FixedFile dialogs(QString::fromStdString(path));
    TfrmMain window(state, dialogs);
    window.show();
    for (auto _ : run)
        LoadInWindow(window);
}

// The window following its file: the game's next save (the million cities in turn 1, and back
// in turn 0) renamed over it, seen by the watcher, read by the stable read, loaded and shown.
// The settle time is no part of it: the clock says the file is long quiet.
void WindowReload(benchmark::State& run)
{
    BenchImage turns[2] = {SoundHeaderThenTagsImage(), SoundHeaderThenTagsImage()};
    turns[1][822] = 1;
    const std::string path = WriteBenchFile("reload-1m.sav", turns[0]);
    const std::string next = BenchFolder() + "/reload-1m.next";
    EditorState state;
    state.Settle.now = [] { return std::chrono::system_clock::now() + std::chrono::hours(1); };
    FixedFile dialogs(QString::fromStdString(path));
    TfrmMain window(state, dialogs);
    window.show();
    LoadInWindow(window);
    std::int32_t turn = 0;
    for (auto _ : run) {
        run.PauseTiming();
        turn = 1 - turn;
        std::ofstream(next, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(turns[turn].data()), static_cast<std::streamsize>(turns[turn].size()));
        std::filesystem::rename(next, path);
        run.ResumeTiming();
        while (state.LoadedTurn != turn)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// A Load in a fresh process: program prints the nanoseconds it took.
void FreshLoad(benchmark::State& run, const char* program, const char* mode)
{
    const std::string path = WriteBenchFile("cities-1m.sav", SoundHeaderThenTagsImage());
    for (auto _ : run) {
        const double nanoseconds = LastNumber(RunChild({program, mode, path}, ChildOutput::Kept).output);
        if (nanoseconds < 0) {
            run.SkipWithError("the load failed");
            break;
        }
        run.SetIterationTime(nanoseconds * 1e-9);
    }
}

void ModelLoad(benchmark::State& run, BenchImage (*make)(), const char* name)
{
    const std::string path = WriteBenchFile(name, make());
    for (auto _ : run) {
        EditorState state;
        SelectPlayer(state, kDefaultPlayer);
        LoadSaveGame(state, path);
        benchmark::DoNotOptimize(state.CityPos.data());
    }
}

}  // namespace

void RegisterWindowBenchmarks()
{
    benchmark::RegisterBenchmark("window_load_1000", WindowLoad, RealisticImage, "cities-1000.sav")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("model_load_1000", ModelLoad, RealisticImage, "cities-1000.sav")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("window_load_1m", FreshLoad, O3BENCH, "--time-window-load")
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(10);
    benchmark::RegisterBenchmark("model_load_1m", FreshLoad, O3FLOOR, "time-load")
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(10);
    benchmark::RegisterBenchmark("window_reload_1m", WindowReload)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("model_load_1m_warm", ModelLoad, SoundHeaderThenTagsImage, "cities-1m.sav")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

double WindowLoadNanoseconds(const std::string& path)
{
    EditorState state;
    FixedFile dialogs(QString::fromStdString(path));
    TfrmMain window(state, dialogs);
    window.show();
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    LoadInWindow(window);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

void LoadFileInWindow(const std::string& path)
{
    EditorState state;
    FixedFile dialogs(QString::fromStdString(path));
    TfrmMain window(state, dialogs);
    window.show();
    LoadInWindow(window);
}
