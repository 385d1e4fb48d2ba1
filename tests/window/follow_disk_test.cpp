// Following the game: a save changed on disk is shown anew once it has settled and reads whole,
// never half-written, unless there are unsaved edits (or numbers typed into the city boxes),
// which are kept while a notice tells of the change. The window never stops following the file,
// and says in the window, not in message boxes, what it cannot show.
#include "backup_store.h"
#include "editor_fixture.h"
#include "game_writes.h"
#include "int_spin_box.h"
#include "save_watcher.h"
#include "window_test_runner.h"

#include <QLabel>
#include <QSignalSpy>

#include <chrono>
#include <filesystem>

Q_DECLARE_METATYPE(GameWrites)

namespace {

// The window following a game whose clock it takes as its own; the game's save is saves/game.sav.
struct Following {
    Editor editor;
    Game game;

    explicit Following(const GameWrites& writes) : game(writes, SaveIn(editor)) {}
    explicit Following(const Bytes& save) : Following(GameWrites("Quiet", save, save)) {}

    static std::string SaveIn(const Editor& editor)
    {
        const std::filesystem::path folder = editor.path(QStringLiteral("saves")).toStdString();
        std::filesystem::create_directories(folder);
        return (folder / "game.sav").string();
    }

    QString path() const { return QString::fromStdString(game.save()); }

    void load()
    {
        editor.state.Settle = game.policy(false);
        editor.load(path());
    }

    // Writes bytes whole, as the game does, a second after its last write, and lets them settle.
    void save(const Bytes& bytes)
    {
        game.advance(std::chrono::seconds(1));
        GameDisk{game.save(), game.now()}.write(game.save(), bytes, 0, bytes.size(), true);
        game.advance(kGameSettle + std::chrono::seconds(1));
    }

    SaveWatcher* watcher() const { return editor.find<SaveWatcher>(QStringLiteral("saveWatcher")); }

    QString notice() const
    {
        const auto* label = editor.find<QLabel>(QStringLiteral("lblDiskNotice"));
        return label->isVisible() ? label->text() : QString();
    }

    QString turn() const { return editor.text(QStringLiteral("seTurn")); }

    void typeInto(const QString& box, const QString& text)
    {
        auto* control = editor.find<IntSpinBox>(box);
        control->selectAll();
        QTest::keyClicks(control, text);
    }
};

}  // namespace

class FollowDiskTest : public QObject {
    Q_OBJECT

private slots:
    // The window's real watcher, on the game's clock: between the game's steps the events of the
    // file system reach it, and it shows only whole saves; once the game is done, its last one.
    void theGameIsFollowedAndOnlyWholeSavesAreShown_data()
    {
        QTest::addColumn<GameWrites>("writes");
        for (const GameWrites& writes : TheGamesWaysOfWriting())
            QTest::newRow(writes.name) << writes;
    }
    void theGameIsFollowedAndOnlyWholeSavesAreShown()
    {
        QFETCH(GameWrites, writes);
        Following following(writes);
        following.load();
        const EditorState& state = following.editor.state;
        std::vector<Bytes> shown;
        connect(following.watcher(), &SaveWatcher::settled, this, [&] { shown.push_back(state.SaveBuf); });

        std::chrono::milliseconds last{0};
        for (const GameStep& step : writes.steps) {
            following.game.advance(step.first - last);
            last = step.first;
            QTest::qWait(50);  // the file system's events reach the window
            QVERIFY(writes.whole(state.SaveBuf));
        }
        following.game.advance(kGameSettle + std::chrono::seconds(2));

        QTRY_VERIFY_WITH_TIMEOUT(state.SaveBuf == writes.after, 20000);
        QCOMPARE(following.turn(), QString::number(GetLittleEndian(writes.after, kTurnAt, 2)));
        QCOMPARE(following.editor.text(QStringLiteral("lblFilesize")),
                 QStringLiteral("File size in bytes: %1").arg(writes.after.size()));
        for (const Bytes& save : shown)
            QVERIFY2(writes.whole(save), qPrintable(QStringLiteral("%1 bytes shown").arg(save.size())));
        QCOMPARE(following.editor.dialogs.messages, QStringList{});
        QCOMPARE(following.notice(), QString());
        QVERIFY(!following.editor.window.isWindowModified());
    }

    // While the game writes, the window says so; an edit saved meanwhile waits for the whole file
    // and backs that up, whole, before it overwrites it.
    void aSaveWhileTheGameWritesWaitsForTheWholeFile()
    {
        const GameWrites writes = TheGamesWaysOfWriting().front();  // in place, in chunks
        Following following(writes);
        following.load();
        following.typeInto(QStringLiteral("seTurn"), QStringLiteral("141"));
        QSignalSpy writing(following.watcher(), &SaveWatcher::writingChanged);
        following.game.advance(std::chrono::milliseconds(0));  // the first chunk
        QVERIFY(writing.wait(20000));
        QCOMPARE(following.notice(), QStringLiteral("The game is writing this save…"));

        following.editor.dialogs.confirmations.push_back(true);
        following.editor.click(QStringLiteral("btnSave"));

        QCOMPARE(following.editor.dialogs.questions.size(), 1);
        QVERIFY(following.editor.dialogs.questions[0].contains(QStringLiteral("changed on disk")));
        Bytes edited = writes.before;
        PutLittleEndian(edited, kTurnAt, 141, 2);
        PutLittleEndian(edited, kYearAt, 260, 2);
        QCOMPARE(Difference(ReadFile(following.game.save()), edited), QString());
        const std::vector<std::string> backups = BackupsOf(
            following.editor.path(QStringLiteral("data/o3edit/backups")).toStdString(), following.game.save());
        QCOMPARE(backups.size(), 1u);
        QCOMPARE(Difference(ReadFile(backups[0]), writes.after), QString());
        QCOMPARE(following.notice(), QString());
    }

    void unsavedEditsAreKeptAndTheChangeIsNoted()
    {
        Following following(TestSave());
        following.load();
        following.typeInto(QStringLiteral("seTurn"), QStringLiteral("141"));
        QSignalSpy settled(following.watcher(), &SaveWatcher::settled);

        following.save(SaveInTurn(200));
        QVERIFY(settled.wait(20000));

        QCOMPARE(following.turn(), QStringLiteral("141"));
        QCOMPARE(following.notice(), QStringLiteral("Changed on disk"));
        QCOMPARE(following.editor.dialogs.messages, QStringList{});
        QCOMPARE(following.editor.dialogs.questions, QStringList{});

        following.editor.dialogs.confirmations.push_back(true);
        following.editor.click(QStringLiteral("btnSave"));
        QCOMPARE(following.editor.dialogs.questions.size(), 1);  // Save asks before it overwrites the newer file
        QCOMPARE(GetLittleEndian(ReadFile(following.game.save()), kTurnAt, 2), 141u);
        // The editor's own Save is no change to follow: nothing is reloaded, the notice is gone.
        QCOMPARE(following.notice(), QString());
        QCOMPARE(following.turn(), QStringLiteral("141"));
        QCOMPARE(following.editor.dialogs.messages, QStringList{});
    }

    // Numbers typed into the city boxes, not updated into the save yet, are edits too.
    void numbersTypedIntoTheCityBoxesAreKept()
    {
        Following following(TestSave());
        following.load();
        following.typeInto(QStringLiteral("seCulture"), QStringLiteral("77"));
        QSignalSpy settled(following.watcher(), &SaveWatcher::settled);

        following.save(SaveInTurn(200));
        QVERIFY(settled.wait(20000));

        QCOMPARE(following.editor.text(QStringLiteral("seCulture")), QStringLiteral("77"));
        QCOMPARE(following.turn(), QStringLiteral("140"));
        QCOMPARE(following.notice(), QStringLiteral("Changed on disk"));
        following.editor.click(QStringLiteral("btnSetCityInfo"));
        following.editor.dialogs.confirmations.push_back(true);
        following.editor.click(QStringLiteral("btnSave"));
        QCOMPARE(GetLittleEndian(ReadFile(following.game.save()), kRome - 148, 4), 77u);
    }

    // A save that does not load is told beside the file size, never in a message box, and the
    // notice goes once a good save is shown.
    void aSaveThatFailsToLoadIsToldInTheWindowUntilAGoodOneLoads()
    {
        Following following(TestSave());
        following.load();
        QSignalSpy settled(following.watcher(), &SaveWatcher::settled);
        for (const std::size_t size : {500u, 600u}) {
            following.save(RandomBytes(size, 1));
            QVERIFY(settled.wait(20000));
        }
        QCOMPARE(following.editor.dialogs.messages, QStringList{});
        QCOMPARE(following.notice(), QStringLiteral("Changed on disk; cannot be loaded"));
        const QString detail = following.editor.find<QLabel>(QStringLiteral("lblDiskNotice"))->toolTip();
        QVERIFY2(detail.contains(following.path()), qPrintable(detail));
        QCOMPARE(following.turn(), QString::number(kSavedTurn));

        following.save(SaveInTurn(200));
        QVERIFY(settled.wait(20000));
        QCOMPARE(following.turn(), QStringLiteral("200"));
        QCOMPARE(following.notice(), QString());
        QCOMPARE(following.editor.dialogs.messages, QStringList{});
    }

    // The game saved just before a Save with nothing edited: the Save waits for the file to
    // settle, never puts the older copy over it, and offers to load it; by default it does not.
    void aSaveWithNothingEditedOffersTheNewerFile_data()
    {
        QTest::addColumn<bool>("load");
        QTest::newRow("not loaded") << false;
        QTest::newRow("loaded") << true;
    }
    void aSaveWithNothingEditedOffersTheNewerFile()
    {
        QFETCH(bool, load);
        Following following(TestSave());
        following.load();
        GameDisk{following.game.save(), following.game.now()}.write(following.game.save(), SaveInTurn(200), 0,
                                                                    TestSave().size(), true);
        if (load)
            following.editor.dialogs.confirmations.push_back(true);

        following.editor.click(QStringLiteral("btnSave"));

        QCOMPARE(following.editor.dialogs.questions.size(), 1);
        QVERIFY2(following.editor.dialogs.questions[0].contains(QStringLiteral("Load the file on disk?")),
                 qPrintable(following.editor.dialogs.questions[0]));
        QCOMPARE(Difference(ReadFile(following.game.save()), SaveInTurn(200)), QString());
        QCOMPARE(following.turn(), load ? QStringLiteral("200") : QStringLiteral("140"));
        QVERIFY(!std::filesystem::exists(following.editor.path(QStringLiteral("data/o3edit/backups")).toStdString()));
        QCOMPARE(following.editor.dialogs.messages, QStringList{});
    }

    // The game clears its slot: the folder goes, comes back, and the save is written there twice.
    void aSaveWhoseFolderIsDeletedAndMadeAgainIsFollowed()
    {
        Following following(TestSave());
        following.load();
        QSignalSpy gone(following.watcher(), &SaveWatcher::gone);
        QSignalSpy settled(following.watcher(), &SaveWatcher::settled);

        QSignalSpy writing(following.watcher(), &SaveWatcher::writingChanged);
        std::filesystem::remove_all(std::filesystem::path(following.game.save()).parent_path());
        QVERIFY(writing.wait(20000));  // seen gone
        following.game.advance(kGameSettle + std::chrono::seconds(1));
        QVERIFY(gone.wait(20000));
        QCOMPARE(following.notice(), QStringLiteral("No longer on disk"));

        std::filesystem::create_directory(std::filesystem::path(following.game.save()).parent_path());
        for (const std::uint16_t turn : std::initializer_list<std::uint16_t>{200, 201}) {
            following.save(SaveInTurn(turn));
            QTRY_COMPARE_WITH_TIMEOUT(following.turn(), QString::number(turn), 20000);
        }
        QCOMPARE(following.notice(), QString());

        following.editor.click(QStringLiteral("btnSave"));  // the disk holds what is shown
        QCOMPARE(following.editor.dialogs.questions, QStringList{});
        QCOMPARE(Difference(ReadFile(following.game.save()), SaveInTurn(201)), QString());
        QCOMPARE(following.editor.dialogs.messages, QStringList{});
    }
};

O3_WINDOW_TEST(follow_disk_test, FollowDiskTest)
#include "follow_disk_test.moc"
