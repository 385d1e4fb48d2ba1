// window_tests NAME [QtTest options]: runs the window test class of NAME (see add_window_test),
// with the application QTEST_MAIN would make for it.
#include "window_tests_table.h"

#include <QApplication>

#include <cstdio>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    const WindowTest* chosen = nullptr;
    for (const WindowTest& test : kWindowTests) {
        if (argc > 1 && std::string_view(argv[1]) == test.name)
            chosen = &test;
    }
    if (chosen == nullptr) {
        std::fputs("usage: window_tests NAME [QtTest options], NAME one of:\n", stderr);
        for (const WindowTest& test : kWindowTests)
            std::fprintf(stderr, "  %s\n", test.name);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    // QtTest sees its own options only, behind the program's name.
    std::vector<char*> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    return chosen->run(static_cast<int>(arguments.size()), arguments.data());
}
