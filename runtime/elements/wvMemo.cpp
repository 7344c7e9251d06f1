// Memo: whole-text replacement.
#include "elements/wvMemo.h"

#include "keel/Stream.h"

#include <algorithm>
#include <vector>

// Fills the pane with a text or a picture. Both text points go through ShowText and differ only in
// the font; doImage reads a stream into memory for the backend and falls back to doText with a
// note when drawing fails. Before the window exists, a text waits in Text for Desc to pass on,
// while a picture is ignored.
void TWVMemo::doText(core::TData& value, uint16_t)
{
    ShowText(value, false);
}

void TWVMemo::doFixedPitchText(core::TData& value, uint16_t)
{
    ShowText(value, true);
}

void TWVMemo::ShowText(core::TData& value, bool fixedPitch)
{
    std::string text = value.ToText();
    // Cut before storing, so that Text matches the pane: "ab\0cd" is kept as "ab".
    if (const size_t zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    Text = std::move(text);
    if (!Realized())
        return;
    // FixedPitch holds the font last set, so the backend is called only when it changes.
    if (fixedPitch != FixedPitch) {
        FixedPitch = fixedPitch;
        UseBackend().SetFixedPitch(Handle(), fixedPitch);
    }
    UseBackend().SetText(Handle(), Text);
}

void TWVMemo::doImage(core::TData& value, uint16_t)
{
    keel::TStream* stream = value.Kind == core::TDataKind::Stream ? value.Stream : nullptr;
    if (stream == nullptr || !Realized())
        return;
    // a preview's stream is held to its cap (a megabyte): read whole
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(stream->Size(), 0)));
    stream->Seek(0);
    size_t got = 0;
    while (got < bytes.size()) {
        // A read may return less than asked, so each continues at got, for at most 1 MiB.
        const int32_t n =
            stream->Read(bytes.data() + got, static_cast<int32_t>(std::min<size_t>(bytes.size() - got, 1 << 20)));
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    // A stream that ends early would otherwise leave zero bytes after its data.
    bytes.resize(got);
    if (!UseBackend().ShowImage(Handle(), bytes)) {
        core::TData note = core::TData::FromText("The picture cannot be shown: its data is damaged or of a kind this "
                                                 "system does not draw.");
        doText(note, 0);
    }
}

ui::TControlDesc TWVMemo::Desc() const
{
    ui::TControlDesc desc;
    desc.Kind = ui::TControlKind::Memo;
    desc.Text = Text;
    desc.ScrollBars = ScrollBars;
    desc.ReadOnly = ReadOnly;
    return desc;
}
