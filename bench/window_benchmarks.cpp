// The window's whole Load, offscreen, against the model's load of the same file.
#include "bench_images.h"
#include "dialogs.h"
#include "save_game.h"
#include "tfrm_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>

#include <sys/resource.h>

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
    benchmark::RegisterBenchmark("window_load_1m", WindowLoad, SoundHeaderThenTagsImage, "cities-1m.sav")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("model_load_1m", ModelLoad, SoundHeaderThenTagsImage, "cities-1m.sav")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

double PeakRssOfWindowLoadMiB(const std::string& path)
{
    EditorState state;
    FixedFile dialogs(QString::fromStdString(path));
    TfrmMain window(state, dialogs);
    window.show();
    LoadInWindow(window);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}
