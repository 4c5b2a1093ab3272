#pragma once

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

class QPixmap;
class QWidget;

// A home folder of the test's own, set before anything reads the
// configuration: with the data tree and both databases, or empty as on a
// new account.
class cUiTestHome {
public:
    explicit cUiTestHome(bool withData);

private:
    QTemporaryDir FHome;
};

// Saves a picture of the widget as <build>/screenshots/<name>.png, so that
// anyone can look at what the window shows; returns the file's path.
QString SaveScreenshot(QWidget& widget, const QString& name);
// The same for a picture taken otherwise (of the screen, say).
QString SaveScreenshot(const QPixmap& picture, const QString& name);

// Answers the next modal dialog once it is up (another than the one up now,
// if any): answer gets it and closes it, so that a test never waits on a
// dialog nobody answers. Gives up after 10 s.
void WhenModalShows(const std::function<void(QWidget&)>& answer);

// How a test class is run: with a plain application, or (for tests of the
// whole window) with the program's application object and the engine's
// notices reaching the GUI thread as in the program; the last in an empty
// home, as on a new account.
enum class eUiTestApplication { Plain, Program, ProgramOnNewAccount };

// Adds a test class to the window tests' one executable, which runs the
// class named by its first argument in a process of its own; returns true.
bool RegisterUiTest(const char* name, eUiTestApplication application,
                    int (*run)(int argc, char** argv));

#define VELMORA_UI_TEST_REGISTERED(TestObject, application)                                        \
    static const bool TestObject##Registered =                                                     \
        RegisterUiTest(#TestObject, application, [](int argc, char** argv) {                       \
            TestObject test;                                                                       \
            return QTest::qExec(&test, argc, argv);                                                \
        });
#define VELMORA_UI_TEST(TestObject)                                                                \
    VELMORA_UI_TEST_REGISTERED(TestObject, eUiTestApplication::Plain)
#define VELMORA_UI_WINDOW_TEST(TestObject)                                                         \
    VELMORA_UI_TEST_REGISTERED(TestObject, eUiTestApplication::Program)
#define VELMORA_UI_NEW_ACCOUNT_TEST(TestObject)                                                    \
    VELMORA_UI_TEST_REGISTERED(TestObject, eUiTestApplication::ProgramOnNewAccount)
