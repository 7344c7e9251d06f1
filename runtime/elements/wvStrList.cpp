// StrList: lines of a text, lent out as an array.
#include "elements/wvStrList.h"

#include "keel/FileStream.h"

// Holds the current rows behind one shared pointer that doText, doClear and the start step replace
// as a whole. The lent array refers to the Items member itself, not to the rows of the moment, so
// an array handed out earlier shows the new rows after a replacement.
TWVStrList::TWVStrList()
{
    RegisterStart([this] { LoadFile(); });
}

void TWVStrList::doText(core::TData& value, uint16_t)
{
    Items = core::TakeRows(value);
}

void TWVStrList::doClear(core::TData&, uint16_t)
{
    Items = std::make_shared<core::TTextRows>(std::string());
}

void TWVStrList::Array(core::TData& out, uint16_t)
{
    out = core::TData::FromArray(&View);
}

bool TWVStrList::TView::Item(int32_t index, core::TData& out)
{
    if (index < 0 || index >= Count())
        return false;
    out.SetText(Items->Row(static_cast<uint32_t>(index)));
    return true;
}

void TWVStrList::LoadFile()
{
    if (FileName.empty())
        return;
    keel::TFileStream file(FileName, keel::TFileMode::OpenRead);
    // A file that does not open leaves the list as it was.
    if (!file.IsOpen())
        return;
    std::string text(static_cast<size_t>(file.Size()), '\0');
    text.resize(static_cast<size_t>(file.Read(text.data(), static_cast<int32_t>(text.size()))));
    Items = std::make_shared<core::TTextRows>(std::move(text));
}
