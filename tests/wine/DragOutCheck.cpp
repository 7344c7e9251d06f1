// Checks of dragging rows out as files on the Win32 backend: the data object that a
// drop target reads, CF_HDROP rendered at GetData from the control's answer and
// read back as the shell reads it (DragQueryFileW), the files' bytes included, and
// a real drag with the mouse onto another window's drop target.
#include "BackendCheck.h"
#include "keel/FileStream.h"
#include "keel/FileSystem.h"
#include "keel/WideText.h"
#include "win32/DragOut.h"

#include <commctrl.h>
#include <shellapi.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace check {

namespace {

std::string ReadAll(const std::string& path)
{
    keel::TFileStream in(path, keel::TFileMode::OpenRead);
    std::string bytes(static_cast<size_t>(in.IsOpen() ? in.Size() : 0), '\0');
    if (!bytes.empty())
        in.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

// The files of a CF_HDROP, as UTF-8 paths; none when GetData fails.
std::vector<std::string> DroppedFiles(IDataObject& data)
{
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    std::vector<std::string> files;
    if (FAILED(data.GetData(&format, &medium)))
        return files;
    auto* drop = static_cast<HDROP>(medium.hGlobal);
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0), L'\0');
        DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
        files.push_back(keel::Utf8(name));
    }
    ReleaseStgMedium(&medium);
    return files;
}

// A window of another program that files are dropped on, as the shell's are: it
// reads CF_HDROP at the drop.
class TDropTarget final : public IDropTarget {
public:
    std::vector<std::string> Files;
    int Entered = 0;
    bool Dropped = false;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IUnknown || iid == IID_IDropTarget ? this : nullptr;
        return *object != nullptr ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; } // lives on the stack of the check
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override
    {
        ++Entered;
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override
    {
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        Dropped = true;
        Files = DroppedFiles(*data);
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
};

void SendMouse(DWORD flags, POINT at = {})
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_MOVE) {
        input.mi.dwFlags |= MOUSEEVENTF_ABSOLUTE;
        input.mi.dx = at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    SendInput(1, &input, sizeof(input));
}

// A hand on the mouse, from another thread: presses at `from`, moves to `to` in
// steps and lets go there.
void DragWithTheMouse(POINT from, POINT to, std::atomic<bool>& done)
{
    Sleep(300);
    SendMouse(MOUSEEVENTF_MOVE, from);
    Sleep(100);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    for (int step = 1; step <= 12; ++step) {
        Sleep(60);
        SendMouse(MOUSEEVENTF_MOVE, {from.x + (to.x - from.x) * step / 12, from.y + (to.y - from.y) * step / 12});
    }
    Sleep(300);
    SendMouse(MOUSEEVENTF_LEFTUP);
    done = true;
}

// Drags with the mouse from the middle of `row` (client coordinates of `control`)
// onto a window of its own beside `main` that takes dropped files through
// `target`; the window thread's loop runs meanwhile.
void DragOnto(keel::TMessageLoop& loop, HWND main, HWND control, RECT row, TDropTarget& target)
{
    // above the controls that the checks before made in the same place
    SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    POINT from{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
    ClientToScreen(control, &from);
    RECT window{};
    GetWindowRect(main, &window);
    // a window of its own class: a static control lets the mouse through to what lies below
    WNDCLASSW dropClass{};
    dropClass.lpfnWndProc = DefWindowProcW;
    dropClass.hInstance = GetModuleHandleW(nullptr);
    dropClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    dropClass.lpszClassName = L"QuillonDropCheck";
    RegisterClassW(&dropClass); // the second time it is there already
    HWND dropWindow = CreateWindowExW(WS_EX_TOPMOST, L"QuillonDropCheck", L"Drop files here",
                                      WS_POPUP | WS_VISIBLE | WS_BORDER, window.right + 20, window.top + 40, 200, 150,
                                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    OleInitialize(nullptr);
    if (FAILED(RegisterDragDrop(dropWindow, &target))) {
        DestroyWindow(dropWindow);
        return;
    }
    std::atomic<bool> done{false};
    std::thread hand(DragWithTheMouse, from, POINT{window.right + 120, window.top + 115}, std::ref(done));
    for (int i = 0; i < 1000 && !(done && target.Dropped); ++i) {
        loop.ProcessMessages();
        Sleep(10);
    }
    hand.join();
    RevokeDragDrop(dropWindow);
    DestroyWindow(dropWindow);
}

} // namespace

void CheckDragOut(ui::TWin32Backend& backend, keel::TMessageLoop& loop, ui::THandle main)
{
    const std::string folder = keel::MakePrivateTempFolder("quillon-drag-");
    const std::vector<std::pair<std::string, std::string>> written = {
        {folder + "notes.txt", "some notes\r\n"},
        {folder + "\xE6\x97\xA5\xE6\x9C\xAC.txt", std::string("wide\0name", 9)}, // a name beyond the ANSI code page
    };
    for (const auto& [path, bytes] : written) {
        keel::TFileStream out(path, keel::TFileMode::CreateWrite);
        out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    }

    int asked = 0;
    std::vector<std::string> answer = {written[0].first, written[1].first};
    ui::TControlEvents events;
    events.DragOut = [&] {
        ++asked;
        return answer;
    };
    ui::TControlDesc desc;
    desc.Kind = ui::TControlKind::StringTable;
    desc.Parent = main;
    desc.Bounds = {0, 0, 300, 200};
    desc.MultiSelect = true;
    desc.DragOut = true;
    ui::THandle table = backend.CreateControl(desc, std::move(events));

    IDataObject* data = ui::NewFileData([table] { return table->Events.DragOut(); });
    FORMATETC hdrop = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    FORMATETC text = {CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    Check(data->QueryGetData(&hdrop) == S_OK && data->QueryGetData(&text) == DV_E_FORMATETC,
          "the dragged rows offer CF_HDROP and nothing else");
    Check(asked == 0, "nothing is written before a drop target reads the data");

    const std::vector<std::string> files = DroppedFiles(*data);
    bool same = files.size() == written.size();
    for (size_t i = 0; same && i < files.size(); ++i)
        same =
            keel::NativePath(files[i]) == keel::NativePath(written[i].first) && ReadAll(files[i]) == written[i].second;
    Check(same, "GetData renders CF_HDROP: DragQueryFileW gives both files with their bytes, a wide name too");
    Check(DroppedFiles(*data).size() == 2 && asked == 1, "a second read gives the same files without asking again");
    data->Release();

    answer.clear();
    data = ui::NewFileData([table] { return table->Events.DragOut(); });
    Check(DroppedFiles(*data).empty() && asked == 2, "an empty answer gives no data: the drop is cancelled");
    data->Release();

    // Real drags: a press on a picked row, moved onto another window that takes
    // dropped files, let go there; from the table, then from a list box.
    answer = {written[0].first};
    backend.AddColumn(table, "Name", 200);
    backend.SetTableRows(table, std::make_shared<core::TVectorRows>(std::vector<std::string>{"notes.txt", "b"}), '\t');
    backend.SetSelection(table, {0});
    RECT row{LVIR_LABEL, 0, 0, 0};
    SendMessageW(Hwnd(table), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    int before = asked;
    TDropTarget fromTable;
    DragOnto(loop, Hwnd(main), Hwnd(table), row, fromTable);
    Check(fromTable.Entered > 0 && fromTable.Dropped, "a table row dragged with the mouse reaches another window");
    Check(fromTable.Files.size() == 1 && ReadAll(fromTable.Files.front()) == written[0].second && asked == before + 1,
          "the drop reads the row's file, asked for once, at the drop");

    ui::TControlEvents listEvents;
    listEvents.DragOut = [&] {
        ++asked;
        return answer;
    };
    desc.Kind = ui::TControlKind::ListBox;
    ui::THandle list = backend.CreateControl(desc, std::move(listEvents));
    backend.SetListItems(list, {"notes.txt", "other", "third"});
    loop.ProcessMessages(); // the fill's first chunk is in at once; the rest would come from the loop
    backend.SetSelection(list, {0, 2});
    SendMessageW(Hwnd(list), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
    answer = {written[0].first, written[1].first};
    before = asked;
    TDropTarget fromList;
    DragOnto(loop, Hwnd(main), Hwnd(list), row, fromList);
    Check(fromList.Dropped && fromList.Files.size() == 2 && asked == before + 1,
          "a picked list item dragged with the mouse drops the files (DragDetect)");
    Check(backend.GetSelection(list) == std::vector<int32_t>({0, 2}), "the drag leaves both picks as they were");
    backend.DestroyControl(list);

    backend.DestroyControl(table);
    keel::RemoveFolderTree(folder);
}

} // namespace check
