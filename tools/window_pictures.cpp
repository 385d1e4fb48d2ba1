// Renders the editor window, with a small demo save loaded, to PNG files: one picture of the
// "Advances" page and one of the "Cities" page. Runs without a screen (QT_QPA_PLATFORM=offscreen).
//
// usage: window_pictures OUTPUT_FOLDER
#include "dialogs.h"
#include "editor_state.h"
#include "tfrm_main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QAbstractItemView>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& bytes, std::size_t position, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[position + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

struct DemoCity {
    const char* name;
    std::array<std::int32_t, 12> values;  // in the window's field order
};

// A save in turn 141 (260 A.D.) whose player knows the first 30 advances, with six cities.
Bytes DemoSave()
{
    Bytes save(16384, 0);
    Put32(save, 822, 141);
    Put32(save, 826, 260);
    Put32(save, 1058, 4);
    for (std::uint32_t number = 1; number <= 82; ++number)
        Put32(save, 1078 + 4 * number, (number <= 30 ? 2u : 0u) | (number % 3 == 0 ? 8u : 0u));

    const std::array<DemoCity, 6> cities{{
        {"Alexandria", {412, 18, 14, 25, 12, 6, 3, 11, 4, 9, 7, 5}},
        {"Babylon", {365, 15, 12, 21, 10, 5, 2, 10, 3, 8, 6, 4}},
        {"Carthage", {298, 13, 10, 17, 9, 4, 2, 8, 3, 6, 5, 3}},
        {"Memphis", {201, 11, 9, 14, 8, 3, 1, 8, 2, 5, 4, 3}},
        {"Nineveh", {150, 9, 7, 11, 6, 3, 1, 6, 2, 4, 3, 2}},
        {"Ur", {87, 6, 5, 7, 4, 2, 1, 4, 1, 3, 2, 1}},
    }};
    constexpr std::array<int, 12> kDistances{-148, -16, -12, -8, 108, 120, 112, 124, 116, 132, 136, 140};
    std::size_t position = 2000;
    for (const DemoCity& city : cities) {
        const std::string_view tag("CITY\x94", 5);
        std::copy(tag.begin(), tag.end(), save.begin() + static_cast<std::ptrdiff_t>(position));
        const std::string_view name(city.name);
        std::copy(name.begin(), name.end(), save.begin() + static_cast<std::ptrdiff_t>(position + 8));
        for (std::size_t i = 0; i < kDistances.size(); ++i)
            Put32(save, static_cast<std::size_t>(static_cast<std::int64_t>(position) + kDistances[i]),
                  static_cast<std::uint32_t>(city.values[i]));
        position += 1500;
    }
    return save;
}

class DemoDialogs : public Dialogs {
public:
    explicit DemoDialogs(QString path) : path_(std::move(path)) {}
    std::optional<QString> chooseFile(QWidget*, const QString&, const QString&) override { return path_; }
    void showMessage(QWidget*, const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    bool askToConfirm(QWidget*, const QString&, const QString&) override { return false; }
    UnsavedEdits askAboutUnsavedEdits(QWidget*, const QString&) override { return UnsavedEdits::Cancel; }

private:
    QString path_;
};

// The demo lives in a scratch folder; the pictures show where a player keeps saves instead,
// in the file-name label, which is the only place the window shows the path.
void ShowPathOfAPlayer(QWidget& window)
{
    const QString path = QStringLiteral("/home/player/Games/Orbantis 3/saves/rome.sav");
    auto* fileName = window.findChild<QLabel*>(QStringLiteral("lblFileName"));
    fileName->setText(path);
    fileName->setToolTip(path);
    fileName->adjustSize();
}

}  // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir scratch;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    QApplication application(argc, argv);
    if (argc != 2 || !scratch.isValid()) {
        std::fprintf(stderr, "usage: window_pictures OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));

    const QString savePath = scratch.filePath(QStringLiteral("rome.sav"));
    QFile file(savePath);
    const Bytes save = DemoSave();
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(save.data()), static_cast<qint64>(save.size())) !=
            static_cast<qint64>(save.size()))
        return 1;
    file.close();

    EditorState state;
    DemoDialogs dialogs(savePath);
    TfrmMain window(state, dialogs);
    window.show();
    window.findChild<QPushButton*>(QStringLiteral("btnLoad"))->click();
    ShowPathOfAPlayer(window);
    window.findChild<QAbstractItemView*>(QStringLiteral("lbCities"))->setFocus();

    auto* notebook = window.findChild<QTabWidget*>(QStringLiteral("TabbedNotebook1"));
    bool written = true;
    for (const auto& [page, name] : {std::pair{0, "window-advances.png"}, std::pair{1, "window-cities.png"}}) {
        notebook->setCurrentIndex(page);
        QApplication::processEvents();
        written = window.grab().save(output.filePath(QString::fromLatin1(name))) && written;
    }
    return written ? 0 : 1;
}
