// Test rig for the programs' containers: the null backend installed, one of the
// main containers built and started as the entry routine does, and the user's
// actions and the window's content reached through the controls.
#pragma once
#include "WindowTest.h"
#include "ZipBuilder.h"
#include "core/Runtime.h"
#include "elements/wvMainForm.h"
#include "keel/Application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace apptest {

namespace fs = std::filesystem;

// A fresh folder for the current test below the build's test folder.
inline fs::path ThisTestDir()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir =
        fs::path(QUILLON_TEST_TMP) / "apps" / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline fs::path WriteFile(const fs::path& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Every regular file below dir, as "relative/path" -> content.
inline std::map<std::string, std::string> FilesBelow(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(dir))
        if (item.is_regular_file())
            files[fs::relative(item.path(), dir).generic_string()] = ReadFile(item.path());
    return files;
}

// The lines of the null backend's log that begin with prefix.
inline std::vector<std::string> CallsStarting(const std::vector<std::string>& calls, std::string_view prefix)
{
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.starts_with(prefix))
            out.push_back(c);
    return out;
}

// A program's main container started as its entry routine starts it: built, then
// the run step (events on, start list: the window shows).
template <class TForm> class TProgramTest : public TWindowTest {
protected:
    std::unique_ptr<TForm> Form;

    void Start()
    {
        Form = std::make_unique<TForm>();
        core::RunStartStep();
    }
    void TearDown() override
    {
        Form.reset();
        TWindowTest::TearDown();
    }

    // The window thread's pending messages, until done() holds (false after 20 s).
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Form->MainForm->Application().ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    ui::TRect Bounds(const TWVWindow* window) const { return window->Handle()->Bounds; }
    std::string Shown(const TWVWindow* window) const { return window->Handle()->Text; }
    const std::vector<std::string>& Items(const TWVWindow* list) const { return list->Handle()->Items; }
    const std::vector<std::vector<std::string>>& Rows(const TWVWindow* table) const { return table->Handle()->Rows; }
};

} // namespace apptest

namespace apptest {

// Runs a program's entry routine (which blocks in the window message loop) and
// acts on the window thread while it runs: steps[0] once the application object
// exists and the loop takes messages, each further step in a later message, so
// that what a step started (a worker's values) can come in between.
inline int RunProgram(const std::function<int()>& entry, std::vector<std::function<void()>> steps)
{
    // Runs step k, then posts step k + 1 behind the messages pending by then.
    struct TStepper {
        keel::TApplication* App;
        std::vector<std::function<void()>>* Steps;
        void Run(size_t k) const
        {
            if (k >= Steps->size())
                return;
            (*Steps)[k]();
            const TStepper next = *this;
            App->Post([next, k] { next.Run(k + 1); });
        }
    };
    // The poster must be done with the loop before the program can end and free it,
    // so the first step waits until Post has returned.
    std::atomic<bool> posted{false};
    std::thread poster([&steps, &posted] {
        keel::TApplication* app = nullptr;
        while ((app = keel::TApplication::Instance()) == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const TStepper first{app, &steps};
        app->Post([first, &posted] {
            while (!posted.load(std::memory_order_acquire))
                std::this_thread::yield();
            first.Run(0);
        });
        posted.store(true, std::memory_order_release);
    });
    const int exitCode = entry();
    poster.join();
    return exitCode;
}

} // namespace apptest
