// The window tests' one executable: `velmora_ui_tests NodeListTest [QtTest
// options]` runs that class in a home folder of its own. One process per
// class keeps the classes apart as separate programs would, and one
// executable links the window library once instead of once per class.
#include "UiTestSupport.h"

#include "engine/uThreadPool.h"
#include "ui/shell/uQtDispatcher.h"
#include "ui/shell/uVelmoraApplication.h"

#include <QApplication>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct cUiTestEntry {
    eUiTestApplication Application;
    int (*Run)(int argc, char** argv);
};

// Filled before main by the test files' registrations, whose order
// between files is unspecified: built on first use.
std::map<std::string, cUiTestEntry>& Registry() {
    static std::map<std::string, cUiTestEntry> registry;
    return registry;
}

int Usage(const char* program) {
    std::fprintf(stderr, "usage: %s TESTCLASS [QtTest options]\ntest classes:\n", program);
    for (const auto& [name, entry] : Registry())
        std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
}

} // namespace

bool RegisterUiTest(const char* name, eUiTestApplication application,
                    int (*run)(int argc, char** argv)) {
    Registry().emplace(name, cUiTestEntry{application, run});
    return true;
}

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage(argv[0]);
    const auto found = Registry().find(argv[1]);
    if (found == Registry().end())
        return Usage(argv[0]);
    // QtTest reads the program's name and its own options: the class's
    // name is not one of them.
    std::vector<char*> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);

    const eUiTestApplication kind = found->second.Application;
    cUiTestHome home(kind != eUiTestApplication::ProgramOnNewAccount);
    if (kind != eUiTestApplication::Plain) {
        TVelmoraApplication application(count, arguments.data());
        TQtDispatcher dispatcher;
        InstallMainThreadDispatcher(dispatcher);
        return found->second.Run(count, arguments.data());
    }
    QApplication application(count, arguments.data());
    const int result = found->second.Run(count, arguments.data());
    // Background jobs end before the application they may draw with.
    GetThreadPool().Shutdown();
    return result;
}
