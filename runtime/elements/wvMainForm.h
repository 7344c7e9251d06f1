// MainForm: the main window and the application object. Made hidden; its start
// step shows it (centred when Position is 1). Closing it hides it at once,
// switches event delivery off for good, releases workers waiting on the window
// thread and ends Run.
#pragma once
#include "elements/wvWindow.h"
#include "keel/Application.h"

#include <memory>
#include <string>

class TWVMainForm : public TWVWindow {
public:
    // Settings
    std::string Caption;
    std::string Icon; // the program's icon group resource ("APPMARK"); empty: the system's
    int MinWidth = 0;
    int MinHeight = 0;
    uint8_t Position = 0; // 0: at Left, Top; 1: centred on the screen

    // Creates the application object with the backend's message loop.
    TWVMainForm();
    ~TWVMainForm() override;

    // Points
    // Files dropped anywhere on the window: the first one's full path as text.
    core::TEvent onDropFile;
    // Escape pressed in the window, unless the control with the focus takes the
    // key itself (a table row's edit boxes, which it closes).
    core::TEvent onEscape;

    keel::TApplication& Application() { return *App; }
    // The window message loop, until the main window closes.
    void Run();
    // What closing the window does (also for a program that ends itself).
    void Close();

protected:
    ui::TControlDesc Desc() const override;
    ui::TControlEvents Events() override;

private:
    std::unique_ptr<keel::TApplication> App;
    void Show();
};
