// The caption as the window manager receives it (_NET_WM_NAME), read back from an X server.
// Run under Xvfb with the xcb platform: the offscreen platform keeps no title to read.
#include "editor_fixture.h"
#include "start_up.h"
#include "window_test_runner.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>

class WindowTitleTest : public QObject {
    Q_OBJECT

private:
    // Asks xprop for the property by the window's native id. A failure comes back as text, so the
    // comparison that fails shows the reason.
    static QString titleOnScreen(const QWidget& window)
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("_NET_WM_NAME")});
        if (!xprop.waitForFinished() || xprop.exitCode() != 0)
            return QStringLiteral("xprop failed: ") + QString::fromLocal8Bit(xprop.readAllStandardError());
        // _NET_WM_NAME(UTF8_STRING) = "the title"
        const QString answer = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
        // Takes what follows the first quote and drops the closing one: = "Rome" gives Rome. An
        // answer without a quote, as for an unset property, is returned whole.
        const qsizetype quote = answer.indexOf(u'"');
        return quote < 0 ? answer : answer.mid(quote + 1).chopped(1);
    }

private slots:
    void initTestCase()
    {
        NameApplication();
        QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"), "run under an X server (xvfb-run)");
    }

    void theTitleBarShowsTheDesignedCaption()
    {
        Editor editor;
        // The title reaches the X server asynchronously, so the comparison is repeated until it
        // holds or times out.
        QTRY_COMPARE(titleOnScreen(editor.window), QStringLiteral("Orbantis 3 Savegame Editor Beta v0.30"));
    }

    void aMessageBoxShowsTheCaptionToo()
    {
        Editor editor;
        QString boxTitle;
        // showMessage blocks until the box closes, so the reader is queued beforehand and runs in
        // the box's own event loop. Closing the box lets the test go on; if none was found,
        // boxTitle stays empty and the comparison fails.
        QTimer::singleShot(0, this, [&boxTitle] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !QTest::qWaitForWindowExposed(box))
                return;
            boxTitle = titleOnScreen(*box);
            box->close();
        });
        QtDialogs().showMessage(&editor.window, QStringLiteral("A message"));
        QCOMPARE(boxTitle, QStringLiteral("Orbantis 3 Savegame Editor Beta v0.30"));
    }
};

O3_WINDOW_TEST(window_title_test, WindowTitleTest)
#include "window_title_test.moc"
