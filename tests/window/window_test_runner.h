#pragma once
// Every window test class runs from one executable, `window_tests NAME`, one class a process
// as before, so that each file compiles on its own but the program links once.
#include <QtTest>

// Defines run_NAME, the entry window_tests takes for the QtTest class TestClass.
#define O3_WINDOW_TEST(name, TestClass)         \
    int run_##name(int argc, char** argv)       \
    {                                           \
        TestClass test;                         \
        return QTest::qExec(&test, argc, argv); \
    }
