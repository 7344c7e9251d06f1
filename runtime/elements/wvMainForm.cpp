// MainForm: main window, application object, show and close.
#include "elements/wvMainForm.h"

#include "core/Runtime.h"

#include <algorithm>

TWVMainForm::TWVMainForm() : TWVWindow(nullptr)
{
    Color = ui::ColorButtonFace;
    App = std::make_unique<keel::TApplication>(UseBackend().CreateMessageLoop());
    // Registered after the base's Realize, so the controls exist when it shows.
    RegisterStart([this] { Show(); });
}

TWVMainForm::~TWVMainForm()
{
    App->Shutdown();
}

ui::TControlDesc TWVMainForm::Desc() const
{
    ui::TControlDesc desc;
    desc.Kind = ui::TControlKind::MainWindow;
    desc.Text = Caption;
    desc.Icon = Icon;
    desc.MinWidth = MinWidth;
    desc.MinHeight = MinHeight;
    return desc;
}

ui::TControlEvents TWVMainForm::Events()
{
    ui::TControlEvents events;
    events.Close = [this] { Close(); };
    events.Resize = [this] { Relayout(); };
    events.DropFile = [this](const std::string& path) { onDropFile.SendText(path); };
    events.Escape = [this] { onEscape.Send(); };
    return events;
}

void TWVMainForm::Show()
{
    ui::TBackend& backend = UseBackend();
    // The limits hold for the first size too.
    ui::TRect bounds{Left, Top, std::max(Width, MinWidth), std::max(Height, MinHeight)};
    if (Position == 1) {
        const ui::TRect screen = backend.ScreenSize();
        bounds.Left = (screen.Width - bounds.Width) / 2;
        bounds.Top = (screen.Height - bounds.Height) / 2;
    }
    backend.SetBounds(Handle(), bounds);
    Relayout();
    backend.SetVisible(Handle(), true);
}

void TWVMainForm::Close()
{
    // Gone from the screen at once: freeing what the window shows, and stopping an
    // extraction, may take a moment longer.
    if (Realized())
        UseBackend().SetVisible(Handle(), false);
    core::CloseDelivery();
    App->Shutdown(); // a worker waiting for the window thread gives up now
    App->Quit();
}

void TWVMainForm::Run()
{
    App->Run();
}
