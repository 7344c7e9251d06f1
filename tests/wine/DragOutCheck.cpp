// Checks of dragging rows out as files on the Win32 backend: the data object that a
// drop target reads, CF_HDROP rendered at GetData from the control's answer and
// read back as the shell reads it (DragQueryFileW), the files' bytes included.
#include "BackendCheck.h"
#include "keel/FileStream.h"
#include "keel/FileSystem.h"
#include "keel/WideText.h"
#include "win32/DragOut.h"

#include <shellapi.h>

#include <string>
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

} // namespace

void CheckDragOut(ui::TWin32Backend& backend, ui::THandle main)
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

    backend.DestroyControl(table);
    keel::RemoveFolderTree(folder);
}

} // namespace check
