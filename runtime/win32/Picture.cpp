// A picture in a memo's place: decoded by the Windows Imaging Component (PNG, JPEG,
// GIF, BMP), laid over white, and drawn scaled down to fit, centred, in a window of
// its own over the memo until the memo's text is set again.
#include "win32/Native.h"
#include "win32/Win32Backend.h"

#include <wincodec.h>

#include <algorithm>

namespace ui {

namespace {

// The window class is registered once, on the first ShowImage that has a decoded picture.
constexpr wchar_t PictureClass[] = L"QuillonPicture";

// Made by ShowImage and owned by the picture's window once that exists; PictureProc deletes the
// bitmap and this record together at WM_NCDESTROY.
struct TPicture {
    HBITMAP Bitmap = nullptr;
    int Width = 0;
    int Height = 0;
};

// Holds one COM reference and drops it on every return path. Taking its address hands out the raw
// pointer slot without releasing what is in it, so each object is filled by one call only.
template <class T> struct TReleaser {
    T* Object = nullptr;
    ~TReleaser()
    {
        if (Object != nullptr)
            Object->Release();
    }
    T** operator&() { return &Object; }
    T* operator->() const { return Object; }
};

// The picture as a 32-bit top-down DIB, laid over white: what WIC can decode, else
// nothing.
HBITMAP Decode(const std::vector<uint8_t>& bytes, int& width, int& height)
{
    // The size goes to WIC as a DWORD, so the bound keeps the cast below from cutting it.
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF)
        return nullptr;
    // each thread that uses COM joins it; the window thread is an apartment thread
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    (void)joined;
    TReleaser<IWICImagingFactory> factory;
    TReleaser<IWICStream> stream;
    TReleaser<IWICBitmapDecoder> decoder;
    TReleaser<IWICBitmapFrameDecode> frame;
    TReleaser<IWICBitmapSource> converted;
    // The chain stops at its first failure, so no later call runs on a null object. The stream
    // reads the caller's bytes in place, which works because all these objects are released before
    // Decode returns. Frame 0 alone is taken: an animated GIF shows its first image.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory))) ||
        FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))) ||
        FAILED(factory->CreateDecoderFromStream(stream.Object, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) ||
        FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, frame.Object, &converted)))
        return nullptr;
    UINT w = 0, h = 0;
    // a picture larger than this is damaged or hostile: no memory is given to it
    if (FAILED(converted->GetSize(&w, &h)) || w == 0 || h == 0 || w > 16384 || h > 16384)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(w);
    info.bmiHeader.biHeight = -static_cast<LONG>(h); // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    // The pixel memory belongs to the bitmap, so DeleteObject frees both.
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap == nullptr)
        return nullptr;
    // Four bytes a pixel keep each row DWORD-aligned, as a DIB needs, with no padding. At the
    // limit, 65536 * 16384 is 2^30, which still fits a UINT.
    const UINT stride = w * 4;
    if (FAILED(converted->CopyPixels(nullptr, stride, stride * h, static_cast<BYTE*>(pixels)))) {
        DeleteObject(bitmap);
        return nullptr;
    }
    // premultiplied colours over white: c + (255 - alpha)
    auto* p = static_cast<BYTE*>(pixels);
    // A half-transparent pixel with alpha 128 and a blue of 64 gets 64 + 127 = 191; a fully
    // transparent one becomes 255, and an opaque one stays as it is. The sums are ints, so min
    // sees a value above 255 before it could wrap.
    for (size_t k = 0; k < size_t{stride} * h; k += 4) {
        const BYTE rest = static_cast<BYTE>(255 - p[k + 3]);
        p[k] = static_cast<BYTE>(std::min(255, p[k] + rest));
        p[k + 1] = static_cast<BYTE>(std::min(255, p[k + 1] + rest));
        p[k + 2] = static_cast<BYTE>(std::min(255, p[k + 2] + rest));
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return bitmap;
}

LRESULT CALLBACK PictureProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_NCCREATE stores the pointer, and again after WM_NCDESTROY.
    auto* picture = reinterpret_cast<TPicture*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_NCCREATE:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        break;
    case WM_ERASEBKGND:
        // Claims the background as erased: WM_PAINT fills the whole client area itself, which
        // avoids a flicker of bare background.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
        if (picture != nullptr && picture->Bitmap != nullptr) {
            // scaled down to fit, never up, centred
            const double scale =
                std::min({1.0, double(client.right) / picture->Width, double(client.bottom) / picture->Height});
            // An 800 x 600 picture in a 400 x 400 client area gets scale 0.5 and is drawn as 400 x
            // 300 at (0, 50). The lower bound of 1 keeps a very thin picture from vanishing.
            const int w = std::max(1, int(picture->Width * scale));
            const int h = std::max(1, int(picture->Height * scale));
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, picture->Bitmap);
            SetStretchBltMode(dc, HALFTONE);
            // HALFTONE mode asks for the brush origin to be set again after it is chosen.
            SetBrushOrgEx(dc, 0, 0, nullptr);
            StretchBlt(dc, (client.right - w) / 2, (client.bottom - h) / 2, w, h, memory, 0, 0, picture->Width,
                       picture->Height, SRCCOPY);
            // A bitmap still selected into a DC can't be deleted later, so the old one goes back
            // first.
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_SIZE:
        // Scale and centre depend on the client size, so all of it is redrawn, not just the newly
        // uncovered strip.
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_NCDESTROY:
        if (picture != nullptr) {
            if (picture->Bitmap != nullptr)
                DeleteObject(picture->Bitmap);
            delete picture;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace

// DestroyWindow sends WM_NCDESTROY before it returns, so the bitmap is freed here too. Does
// nothing when no picture shows.
void HidePicture(TNativeControl& memo)
{
    if (memo.Picture == nullptr)
        return;
    DestroyWindow(memo.Picture);
    memo.Picture = nullptr;
    ShowWindow(memo.Hwnd, SW_SHOW);
}

void PlacePicture(TNativeControl& memo)
{
    if (memo.Picture == nullptr)
        return;
    RECT r;
    GetWindowRect(memo.Hwnd, &r);
    // Turns the two corners from screen to parent client coordinates, which SetWindowPos expects
    // for a child window.
    MapWindowPoints(nullptr, GetParent(memo.Hwnd), reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(memo.Picture, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
}

bool TWin32Backend::ShowImage(THandle memo, const std::vector<uint8_t>& bytes)
{
    if (memo == nullptr || memo->Kind != TControlKind::Memo)
        return false;
    auto picture = std::make_unique<TPicture>();
    // Decoding comes before anything on screen changes, so bytes that can't be decoded leave the
    // memo, or its earlier picture, as it was.
    picture->Bitmap = Decode(bytes, picture->Width, picture->Height);
    if (picture->Bitmap == nullptr)
        return false;
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = PictureProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = PictureClass;
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    // Frees an earlier picture and shows the memo again, so the text is there if the new window
    // can't be made.
    HidePicture(*memo);
    // the picture's window owns it from here (freed at WM_NCDESTROY)
    memo->Picture = CreateWindowExW(WS_EX_CLIENTEDGE, PictureClass, L"Picture preview", WS_CHILD | WS_VISIBLE, 0, 0, 0,
                                    0, GetParent(memo->Hwnd), nullptr, GetModuleHandleW(nullptr), picture.release());
    if (memo->Picture == nullptr)
        return false;
    // The window was made with no size; it takes the memo's place before the memo is hidden.
    PlacePicture(*memo);
    ShowWindow(memo->Hwnd, SW_HIDE);
    return true;
}

} // namespace ui
