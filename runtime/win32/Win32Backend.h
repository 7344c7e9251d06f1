// The Win32 backend: the program's window system on Windows, over the wide calls
// (the core's UTF-8 texts become UTF-16 at this edge). Make it on the thread that will run the windows (the
// window thread), install it with ui::SetBackend and keep it alive until the last
// window element is gone. No Windows header leaks out of runtime/win32.
#pragma once
#include "elements/Backend.h"

namespace ui {

class TWin32Backend final : public TBackend {
public:
    TWin32Backend();
    ~TWin32Backend() override;
    TWin32Backend(const TWin32Backend&) = delete;
    TWin32Backend& operator=(const TWin32Backend&) = delete;

    std::unique_ptr<keel::TMessageLoop> CreateMessageLoop() override;
    TRect ScreenSize() override;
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

private:
    bool ComReady = false; // this thread's COM was started here and ends here
};

} // namespace ui
