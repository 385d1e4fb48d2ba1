// A whole editor for a window test: its own state, the window shown offscreen, dialogs answered
// by the test, a scratch folder for saves and the settings file, and small save images.
#pragma once

#include "dialogs.h"
#include "editor_state.h"
#include "tfrm_main.h"
#include "two_city_save.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Answers the file dialog from a queue and records every message and question.
class ScriptedDialogs : public Dialogs {
public:
    std::optional<QString> chooseFile(QWidget*, const QString& folder, const QString& filter) override
    {
        askedFolders.push_back(folder);
        askedFilter = filter;
        if (answers.empty())
            return std::nullopt;
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showMessage(QWidget*, const QString& text) override { messages.push_back(text); }
    bool askToConfirm(QWidget*, const QString& text, const QString&) override
    {
        questions.push_back(text);
        if (whileAsking)
            std::exchange(whileAsking, {})();
        if (confirmations.empty())
            return false;
        const bool answer = confirmations.front();
        confirmations.pop_front();
        return answer;
    }

    UnsavedEdits askAboutUnsavedEdits(QWidget*, const QString& text) override
    {
        unsavedQuestions.push_back(text);
        if (unsavedAnswers.empty())
            return UnsavedEdits::Cancel;
        const UnsavedEdits answer = unsavedAnswers.front();
        unsavedAnswers.pop_front();
        return answer;
    }

    std::deque<std::optional<QString>> answers;  // nullopt: the user cancels
    QStringList askedFolders;
    QString askedFilter;
    QStringList messages;
    std::deque<bool> confirmations;  // answers to questions; none left: the user cancels
    QStringList questions;
    std::function<void()> whileAsking;        // what happens while the next question is open (the game saves)
    std::deque<UnsavedEdits> unsavedAnswers;  // none left: the user cancels
    QStringList unsavedQuestions;
};

inline constexpr std::size_t kTroy = kSecondCity;

// The two-city save with "Troy" second: advance 1 known and 2 not (every other player knows it).
inline Bytes TestSave()
{
    Bytes save = TwoCitySave("Troy");
    PutLittleEndian(save, AdvanceWord(2), 0xFFFFFFFD, 4);
    return save;
}

// The test save in another turn, as the game would write it later.
inline Bytes SaveInTurn(std::uint16_t turn)
{
    Bytes save = TestSave();
    PutLittleEndian(save, kTurnAt, turn, 2);
    return save;
}

// "" when the bytes are equal, else where they first differ: readable where a dump is not.
inline QString Difference(const Bytes& actual, const Bytes& expected)
{
    if (actual == expected)
        return {};
    if (actual.size() != expected.size())
        return QStringLiteral("%1 bytes instead of %2").arg(actual.size()).arg(expected.size());
    const auto first = std::mismatch(actual.begin(), actual.end(), expected.begin());
    return QStringLiteral("byte %1 is %2 instead of %3")
        .arg(first.first - actual.begin())
        .arg(*first.first)
        .arg(*first.second);
}

class Editor {
public:
    enum class Shown { Yes, NotYet };  // NotYet: as at a start, the window is first shown by the test

    explicit Editor(Shown shown = Shown::Yes) : window(state, dialogs)
    {
        QCoreApplication::setApplicationName(QStringLiteral("o3edit"));  // as the editor names itself
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("data"))));
        if (shown == Shown::NotYet)
            return;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    ~Editor()
    {
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }

    template <typename Control = QWidget>
    Control* find(const QString& name) const
    {
        auto* control = window.findChild<Control*>(name);
        if (!control)
            qFatal("no control named %s", qPrintable(name));
        return control;
    }

    QString path(const QString& name) const { return scratch.filePath(name); }

    // Writes bytes as a file in the scratch folder and returns its path.
    QString writeSave(const QString& name, const Bytes& bytes) const
    {
        WriteFile(path(name).toStdString(), bytes);
        return path(name);
    }

    // Clicks "&Load Savegame" and picks path in the dialog (nullopt: cancels it).
    void load(const std::optional<QString>& path)
    {
        dialogs.answers.push_back(path);
        click(QStringLiteral("btnLoad"));
    }

    void click(const QString& button) { QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton); }

    QString text(const QString& name) const
    {
        if (auto* edit = window.findChild<QLineEdit*>(name))
            return edit->text();
        return find<QWidget>(name)->property("text").toString();
    }

    QTemporaryDir scratch;
    ScriptedDialogs dialogs;
    EditorState state;
    TfrmMain window;
};

// Makes a file read-only for this process while it lives: by its permission bits, or for root,
// whom they do not stop, by the immutable attribute. active() is false where neither works.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path) : path_(QFile::encodeName(path).toStdString())
    {
        if (geteuid() != 0) {
            active_ = chmod(path_.c_str(), 0444) == 0;
            return;
        }
        active_ = setImmutable(true);
    }
    ~ReadOnlyFile()
    {
        if (active_ && geteuid() == 0)
            setImmutable(false);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool active() const { return active_; }

private:
    bool setImmutable(bool on) const
    {
        const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }

    std::string path_;
    bool active_ = false;
};
