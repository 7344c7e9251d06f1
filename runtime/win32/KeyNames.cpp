// Key names as the element gives them ("Ctrl+Shift+E", "Alt+Return", "BackSpace",
// "F5"): modifiers in the order Ctrl, Shift, Alt, then the key's GDK name. Each
// is parsed once, when its control is made; a name not known here sends nothing.
#include "win32/Native.h"

namespace ui {

namespace {

struct TNamedKey {
    std::string_view Name; // the GDK name
    UINT Key;
    std::string_view Shown; // as a Windows menu shows it
};

constexpr TNamedKey NamedKeys[] = {
    {"Return", VK_RETURN, "Enter"}, {"BackSpace", VK_BACK, "Backspace"}, {"Escape", VK_ESCAPE, "Esc"},
    {"Delete", VK_DELETE, "Del"},   {"Insert", VK_INSERT, "Ins"},        {"Tab", VK_TAB, "Tab"},
    {"space", VK_SPACE, "Space"},   {"Home", VK_HOME, "Home"},           {"End", VK_END, "End"},
    {"Page_Up", VK_PRIOR, "PgUp"},  {"Page_Down", VK_NEXT, "PgDn"},      {"Up", VK_UP, "Up"},
    {"Down", VK_DOWN, "Down"},      {"Left", VK_LEFT, "Left"},           {"Right", VK_RIGHT, "Right"},
    {"Menu", VK_APPS, "Menu"},
};

constexpr std::pair<std::string_view, BYTE> Modifiers[] = {{"Ctrl", ModCtrl}, {"Shift", ModShift}, {"Alt", ModAlt}};

// The key part alone: a letter or digit, F1..F24, or a named key.
bool ParseKey(std::string_view name, UINT& key)
{
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z')
            key = static_cast<UINT>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            key = static_cast<UINT>(c);
        else
            return false;
        return true;
    }
    if (name.size() <= 3 && name[0] == 'F') {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9')
                return false;
            n = n * 10 + (c - '0');
        }
        if (n < 1 || n > 24)
            return false;
        key = static_cast<UINT>(VK_F1 + n - 1);
        return true;
    }
    for (const TNamedKey& named : NamedKeys)
        if (named.Name == name) {
            key = named.Key;
            return true;
        }
    return false;
}

} // namespace

bool ParseKeyName(std::string_view name, UINT& key, BYTE& modifiers)
{
    modifiers = 0;
    for (size_t plus; (plus = name.find('+')) != std::string_view::npos && plus + 1 < name.size();) {
        const std::string_view part = name.substr(0, plus);
        BYTE bit = 0;
        for (const auto& [modifierName, modifierBit] : Modifiers)
            if (part == modifierName)
                bit = modifierBit;
        if (bit == 0)
            return false;
        modifiers |= bit;
        name.remove_prefix(plus + 1);
    }
    return ParseKey(name, key);
}

std::vector<TKeyCommand> ParseShortcuts(const std::vector<TShortcut>& shortcuts)
{
    std::vector<TKeyCommand> parsed;
    for (const TShortcut& shortcut : shortcuts) {
        TKeyCommand command;
        if (ParseKeyName(shortcut.Key, command.Key, command.Modifiers)) {
            command.Command = shortcut.Command;
            parsed.push_back(std::move(command));
        }
    }
    return parsed;
}

std::string MenuKeyText(std::string_view name)
{
    // the modifiers keep their names; the key takes the one Windows shows
    const size_t plus = name.rfind('+');
    const size_t keyAt = plus == std::string_view::npos || plus + 1 == name.size() ? 0 : plus + 1;
    std::string text(name.substr(0, keyAt));
    const std::string_view key = name.substr(keyAt);
    for (const TNamedKey& named : NamedKeys)
        if (named.Name == key)
            return text + std::string(named.Shown);
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z')
        return text + static_cast<char>(key[0] - 'a' + 'A');
    return text + std::string(key);
}

} // namespace ui
