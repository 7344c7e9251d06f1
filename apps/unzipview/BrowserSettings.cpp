// The browser's settings: into the elements' settings at start, out of the
// window at its end.
#include "BrowserSettings.h"

#include "wvChildPanel_180D280.h"
#include "wvChildPanel_180D330.h"
#include "wvMainForm_2164860.h"

#include <algorithm>

namespace {

// A splitter's neighbour is made with its Width (or Height) setting less the gap
// and the splitter's own four pixels: what was shown plus those gives the setting
// that shows it again.
constexpr int SplitterExtra = 4;

TClassChildPanel_180D280& ArchiveRow(TClassMainForm_2164860& form)
{
    return *static_cast<TClassChildPanel_180D280*>(form.ChildPanel_180D280->Child());
}

TClassChildPanel_180D330& FolderRow(TClassMainForm_2164860& form)
{
    return *static_cast<TClassChildPanel_180D330*>(form.ChildPanel_180D330->Child());
}

// '%' stands for itself in the destination row's mask.
std::string AsMask(std::string_view path)
{
    std::string mask;
    for (const char c : path) {
        mask += c;
        if (c == '%')
            mask += '%';
    }
    return mask;
}

} // namespace

void ApplySettings(TClassMainForm_2164860& form, const keel::TSettings& settings)
{
    TWVMainForm& window = *form.MainForm;
    // A size from another screen may be far too large: the window's minimum and
    // a generous bound keep it usable; the window system keeps it on the screen.
    window.Width = static_cast<int>(settings.Number("window.width", window.Width, window.MinWidth, 16384));
    window.Height = static_cast<int>(settings.Number("window.height", window.Height, window.MinHeight, 16384));
    form.ListBox->Width = static_cast<int>(settings.Number("list.width", form.ListBox->Width, 40, 16384));
    form.StringTable->Height = static_cast<int>(settings.Number("table.height", form.StringTable->Height, 30, 16384));

    // The last destination comes where the default would: the destination row's
    // timer puts its mask in the box shortly after the start.
    if (const std::string folder = settings.Text("destination"); !folder.empty())
        FolderRow(form).FormatStr->Mask = AsMask(folder);

    // The path box's menu: the archives opened last, each opening itself again.
    std::vector<ui::TMenuItem> menu;
    for (const std::string& path : settings.List("recent"))
        if (!path.empty() && menu.size() < RecentArchives)
            menu.push_back({path, path, ""});
    ArchiveRow(form).Edit->Menu = std::move(menu);
}

void StoreSettings(TClassMainForm_2164860& form, keel::TSettings& settings)
{
    ui::TBackend& backend = *ui::Backend();
    TWVMainForm& window = *form.MainForm;
    if (window.Realized()) {
        const ui::TRect bounds = backend.GetBounds(window.Handle());
        settings.SetNumber("window.width", bounds.Width);
        settings.SetNumber("window.height", bounds.Height);
    }
    if (form.ListBox->Realized())
        settings.SetNumber("list.width",
                           backend.GetBounds(form.ListBox->Handle()).Width + window.Margin + SplitterExtra);
    if (form.StringTable->Realized())
        settings.SetNumber("table.height",
                           backend.GetBounds(form.StringTable->Handle()).Height + window.Margin + SplitterExtra);
    if (const std::string folder = FolderRow(form).Edit->Text; !folder.empty())
        settings.SetText("destination", folder);

    // The archive held goes first; an archive is named once.
    std::vector<std::string> recent = settings.List("recent");
    if (const std::string archive = form.UnZIP->ZipName; !archive.empty()) {
        std::erase(recent, archive);
        recent.insert(recent.begin(), archive);
    }
    if (recent.size() > RecentArchives)
        recent.resize(RecentArchives);
    settings.SetList("recent", recent);
}
