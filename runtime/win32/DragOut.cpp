// Dragging a list's or a table's picked rows out as files: DoDragDrop with a data
// object that offers CF_HDROP and renders it (DROPFILES, wide names) only when a
// drop target reads it, asking the control then, once per drag.
#include "win32/DragOut.h"

#include <shellapi.h>
#include <shlobj.h>

#include <new>

namespace ui {

namespace {

// The reference count and QueryInterface of a COM object of one interface.
template <class TInterface, const IID& Iid> class TComObject : public TInterface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == Iid) {
            *object = static_cast<TInterface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++Refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --Refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~TComObject() = default;

private:
    ULONG Refs = 1;
};

// What the drag does with the keys: Escape cancels, letting go of the button drops.
class TDropSource final : public TComObject<IDropSource, IID_IDropSource> {
public:
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        if (escape)
            return DRAGDROP_S_CANCEL;
        return (keys & (MK_LBUTTON | MK_RBUTTON)) == 0 ? DRAGDROP_S_DROP : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

bool IsFileList(const FORMATETC& format)
{
    return format.cfFormat == CF_HDROP && format.dwAspect == DVASPECT_CONTENT && (format.tymed & TYMED_HGLOBAL) != 0;
}

// The files of one drag, rendered as CF_HDROP at the first GetData.
class TFileData final : public TComObject<IDataObject, IID_IDataObject> {
public:
    explicit TFileData(std::function<std::vector<std::string>()> ask) : Ask(std::move(ask)) {}

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (format == nullptr || medium == nullptr)
            return E_INVALIDARG;
        if (!IsFileList(*format))
            return DV_E_FORMATETC;
        if (!Asked) {
            Asked = true;
            if (Ask)
                for (const std::string& path : Ask())
                    Files.push_back(WideText(path));
            Ask = nullptr;
        }
        if (Files.empty())
            return E_UNEXPECTED; // nothing to drop
        // DROPFILES, then each name and its NUL, then one NUL more
        size_t chars = 1;
        for (const std::wstring& file : Files)
            chars += file.size() + 1;
        HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
        if (memory == nullptr)
            return E_OUTOFMEMORY;
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        auto* names = reinterpret_cast<wchar_t*>(reinterpret_cast<BYTE*>(drop) + sizeof(DROPFILES));
        for (const std::wstring& file : Files) {
            std::copy(file.begin(), file.end(), names);
            names += file.size() + 1; // GHND zeroed the NULs
        }
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        return format != nullptr && IsFileList(*format) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        if (out != nullptr)
            out->ptd = nullptr;
        return E_NOTIMPL;
    }
    // The shell sets what it did with the files ("Performed DropEffect"): nothing to keep.
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override
    {
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        FORMATETC fileList = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return SHCreateStdEnumFmtEtc(1, &fileList, formats);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::function<std::vector<std::string>()> Ask;
    bool Asked = false;
    std::vector<std::wstring> Files;
};

// A press on a picked row of a list box that picks several: a drag when the mouse
// moves far enough with the button down, else the click it was.
LRESULT CALLBACK ListDragProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, ListDragProc, DragOutSubclass);
    } else if (message == WM_LBUTTONDOWN && (wParam & (MK_CONTROL | MK_SHIFT)) == 0) {
        auto& list = *reinterpret_cast<TNativeControl*>(data);
        const LRESULT hit = SendMessageW(hwnd, LB_ITEMFROMPOINT, 0, lParam);
        const auto row = static_cast<int>(LOWORD(hit));
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(hwnd, &at);
        if (HIWORD(hit) == 0 && SendMessageW(hwnd, LB_GETSEL, static_cast<WPARAM>(row), 0) > 0) {
            SetFocus(hwnd);
            if (DragDetect(hwnd, at)) {
                StartDragOut(list);
                return 0;
            }
            // no drag: the click picks that row alone, as it would have
            DefSubclassProc(hwnd, WM_LBUTTONDOWN, wParam, lParam);
            return DefSubclassProc(hwnd, WM_LBUTTONUP, wParam & ~MK_LBUTTON, lParam);
        }
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

} // namespace

IDataObject* NewFileData(std::function<std::vector<std::string>()> ask)
{
    return new (std::nothrow) TFileData(std::move(ask));
}

void SetUpDragOut(TNativeControl& control, const TControlDesc& desc)
{
    control.DragOut = desc.DragOut;
    if (desc.DragOut && desc.Kind == TControlKind::ListBox && desc.MultiSelect)
        SetWindowSubclass(control.Hwnd, ListDragProc, DragOutSubclass, reinterpret_cast<DWORD_PTR>(&control));
}

void StartDragOut(TNativeControl& control)
{
    if (!control.DragOut)
        return;
    // OLE's drag and drop needs OLE on this thread; COM is started already (the
    // backend's own apartment), so this only adds the clipboard and drag parts.
    static const bool oleReady = SUCCEEDED(OleInitialize(nullptr));
    if (!oleReady)
        return;
    HWND hwnd = control.Hwnd;
    IDataObject* data = NewFileData([hwnd] {
        // the control may have gone while the drag went on
        TNativeControl* now = FindControl(hwnd);
        return now != nullptr ? now->Events.DragOut() : std::vector<std::string>();
    });
    auto* source = new (std::nothrow) TDropSource;
    if (data == nullptr || source == nullptr) {
        if (data != nullptr)
            data->Release();
        delete source;
        return;
    }
    // The window takes dropped files (WM_DROPFILES): not its own while they are dragged.
    HWND top = GetAncestor(hwnd, GA_ROOT);
    DragAcceptFiles(top, FALSE);
    DWORD effect = DROPEFFECT_NONE;
    DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
    if (IsWindow(top))
        DragAcceptFiles(top, TRUE);
    source->Release();
    data->Release();
}

} // namespace ui
