// The headless backend: controls are records in memory and every backend call is
// logged, so that elements and containers can be tested without a display. Tests
// act as the user through Click, Select, Type, Close, Drag, Resize, EditRow,
// DropFiles, DragOut, PressEscape, FireTimers and the queued dialog answers. Like a real window system it refuses
// what a real backend could not do: a call from another thread than the one that
// made the backend (the window thread), or a call for the wrong kind of control,
// ends the process with a message.
#pragma once
#include "elements/Backend.h"

#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ui {

struct TNativeControl {
    int Id = 0;
    TControlDesc Desc;
    TControlEvents Events;
    TRect Bounds;
    bool Visible = false;
    std::string Text;
    int32_t Selected = -1;
    std::vector<int32_t> Selection; // the rows picked, ascending
    std::vector<std::string> Items;
    std::vector<std::pair<std::string, int>> Columns;
    std::vector<std::vector<std::string>> Rows;
    int32_t Max = 100;
    int32_t Position = 0;
    bool Marquee = false;
    size_t ImageBytes = 0;   // Memo: the size of the picture shown in place of the text; 0: the text
    bool FixedPitch = false; // Memo: the text shows in a fixed-pitch font
};

class TNullBackend final : public TBackend {
public:
    // "Verb Kind#id arguments" per call, in order.
    std::vector<std::string> Calls;
    TRect Screen{0, 0, 1920, 1080};
    // Answers of the next dialogs: a path confirms, nullopt cancels (also when empty).
    std::deque<std::optional<std::string>> OpenAnswers;
    std::deque<std::optional<std::string>> FolderAnswers;
    // What the last open dialog was given.
    TOpenDialogDesc LastOpenDesc;
    std::string LastFolderTitle;
    std::string LastFolderStart;                                   // the folder the last folder dialog started in
    std::vector<std::pair<std::string, std::string>> MessageBoxes; // caption, text
    // What the user does in the next password dialogs, one list of steps per dialog,
    // which ends at Ok or Cancel (or Cancel when the steps run out; no list: Cancel).
    struct TPasswordStep {
        enum TKind { Type, ToggleShow, Ok, Cancel } Kind;
        std::string Text; // Type: appended to the entry as typed keys
    };
    std::deque<std::vector<TPasswordStep>> PasswordAnswers;
    TPasswordDialogDesc LastPasswordDesc;
    // The last password dialog: whether the entry showed dots after each step
    // (the backend keeps nothing of the text itself).
    std::vector<bool> PasswordMasked;
    // Answers of the next question dialogs: the index of the button pressed, -1 to
    // close it (also when none is queued); and what the last one asked.
    std::deque<int> AskAnswers;
    struct TAsked {
        std::string Caption, Text;
        std::vector<std::string> Answers;
    };
    std::vector<TAsked> Asked;
    THandle Focused = nullptr;
    std::vector<std::string> Opened; // files given to the default application
    std::string OpenFailure;         // set: opening fails with these words

    // The n-th live control of a kind, in creation order; nullptr when none.
    TNativeControl* Find(TControlKind kind, int nth = 0);
    int LiveControls() const { return static_cast<int>(Controls.size()); }

    // The user's actions.
    void Click(THandle control) { control->Events.Click(); }
    void Select(THandle list, int32_t item);
    // Typing replaces a box's text and reports the change; a read-only box (Edit or
    // Memo) ignores the keys, as a real one does.
    void Type(THandle box, std::string_view text);
    void Close(THandle window) { window->Events.Close(); }
    void Drag(THandle splitter, int delta) { splitter->Events.Drag(delta); }
    void Resize(THandle window, int width, int height);
    // Files dropped on a main window (anywhere on it): it hears of the first one.
    void DropFiles(THandle window, const std::vector<std::string>& paths);
    // Escape pressed while the focus is in a main window, outside a row's edit boxes.
    void PressEscape(THandle window);
    // In-place editing of a table row, confirmed: only the shown cells change.
    void EditRow(THandle table, size_t row, const std::vector<std::string>& cells);
    // A click on a table's header (a table made with HeaderClicks).
    void ClickHeader(THandle table, int column);
    // A double-click or Enter on a row.
    void Activate(THandle control, int32_t row);
    // Rows picked with Ctrl or Shift (one row in a list made without MultiSelect): the
    // selection is reported as moved to the first.
    void Pick(THandle control, const std::vector<int32_t>& rows);
    // The picked rows of a list or table (made with DragOut) dragged out of the
    // window and dropped where a drop target asks for the data: the files given.
    std::vector<std::string> DragOut(THandle control);
    // A key pressed while the focus is in control: the control's shortcut for it, else
    // its main window's; false when none takes the key.
    bool PressKey(THandle control, std::string_view key);
    // A context menu item chosen by its text; the control must have that item.
    void ChooseMenu(THandle control, std::string_view text);
    // One tick of every running timer, in order of starting.
    void FireTimers();
    int RunningTimers() const { return static_cast<int>(Timers.size()); }

    std::unique_ptr<keel::TMessageLoop> CreateMessageLoop() override;
    TRect ScreenSize() override { return Screen; }
    THandle CreateControl(const TControlDesc& desc, TControlEvents events) override;
    void DestroyControl(THandle control) override;
    void SetBounds(THandle control, TRect bounds) override;
    TRect GetBounds(THandle control) override;
    TRect ClientRect(THandle control) override;
    void SetVisible(THandle control, bool visible) override;
    void SetText(THandle control, std::string_view text) override;
    bool ShowImage(THandle memo, const std::vector<uint8_t>& bytes) override;
    void SetFixedPitch(THandle memo, bool fixed) override;
    std::string GetText(THandle control) override;
    void SetListRows(THandle list, core::TRows rows) override;
    void AddColumn(THandle table, std::string_view name, int width) override;
    void AddRow(THandle table, const std::vector<std::string>& cells) override;
    void SetTableRows(THandle table, core::TRows rows, char delimiter) override;
    void ClearRows(THandle table) override;
    void SetProgressRange(THandle bar, int32_t max) override;
    void SetProgressPosition(THandle bar, int32_t position) override;
    void SetProgressMarquee(THandle bar, bool moving) override;
    TTimerId StartTimer(int intervalMs, std::function<void()> tick) override;
    void StopTimer(TTimerId timer) override;
    bool OpenFileDialog(THandle owner, const TOpenDialogDesc& desc, std::string& path) override;
    bool BrowseFolderDialog(THandle owner, std::string_view title, std::string& path) override;
    void ShowMessageBox(THandle owner, std::string_view caption, std::string_view text) override;
    void ShowMessageBoxUtf8(THandle owner, std::string_view caption, std::string_view text) override;
    bool PasswordDialog(THandle owner, const TPasswordDialogDesc& desc, std::string& password) override;
    std::vector<int32_t> GetSelection(THandle control) override;
    void SetSelection(THandle control, const std::vector<int32_t>& rows) override;
    void SetFocus(THandle control) override;
    bool OpenWithDefaultApp(THandle owner, std::string_view path, std::string& error) override;
    int AskDialog(THandle owner, std::string_view caption, std::string_view text,
                  const std::vector<std::string>& answers) override;

    static std::string Name(THandle control);

private:
    std::map<int, std::unique_ptr<TNativeControl>> Controls; // by id: creation order
    std::map<TTimerId, std::function<void()>> Timers;
    int NextId = 1;
    TTimerId NextTimer = 1;
    std::thread::id WindowThread = std::this_thread::get_id();

    // The checks a real window system makes: the calling thread, and the kind of
    // control a call needs.
    void OnWindowThread(const char* call) const;
    void Expect(THandle control, std::initializer_list<TControlKind> kinds, const char* call) const;

    void Log(std::string entry) { Calls.push_back(std::move(entry)); }
};

} // namespace ui
