// The password dialog on a real backend, for the end-to-end runs (GTK under Xvfb,
// Win32 under wine): a main window, then the dialog twice. Each answer goes to
// OUTFILE as a line: "password " and the password's bytes in hex, or "cancelled".
//   password_check OUTFILE
#include "core/Runtime.h"
#include "elements/wvMainForm.h"
#include "elements/wvPasswordDialog.h"
#include "keel/CommandLine.h"

#ifdef _WIN32
#include "win32/Win32Backend.h"
#else
#include "gtk/GtkBackend.h"
#endif

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

class TAnswers : public core::TElement {
public:
    explicit TAnswers(const std::string& path) : Out(path, std::ios::binary) {}
    void doPassword(core::TData& value, uint16_t)
    {
        static const char Hex[] = "0123456789abcdef";
        std::string line = "password ";
        for (const unsigned char c : value.ToText()) {
            line += Hex[c >> 4];
            line += Hex[c & 15];
        }
        Out << line << '\n' << std::flush;
    }
    void doCancel(core::TData&, uint16_t) { Out << "cancelled\n" << std::flush; }

private:
    std::ofstream Out;
};

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments = keel::Utf8Arguments(argc, argv);
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: password_check OUTFILE\n");
        return 2;
    }
#ifdef _WIN32
    auto backend = std::make_unique<ui::TWin32Backend>();
#else
    if (!ui::InitGtk("password_check", "quillon")) {
        std::fprintf(stderr, "password_check: cannot open the display\n");
        return 1;
    }
    std::unique_ptr<ui::TBackend> backend = ui::CreateGtkBackend();
#endif
    ui::SetBackend(backend.get());
    {
        TWVMainForm form;
        form.Caption = "Password check";
        form.Width = 480;
        form.Height = 320;
        form.Position = 1;
        TWVPasswordDialog dialog(&form);
        dialog.Title = "Encrypted entry";
        dialog.Prompt = "Password for \xD1\x81\xD0\xB5\xD0\xBA\xD1\x80\xD0\xB5\xD1\x82.txt in "
                        "\xE6\x96\x87\xE6\xA1\xA3.zip:"; // секрет.txt, 文档.zip
        TAnswers answers(arguments[1]);
        core::Link(dialog.onPassword, &answers, &TAnswers::doPassword);
        core::Link(dialog.onCancel, &answers, &TAnswers::doCancel);
        core::RunStartStep();
        core::TData none;
        dialog.doExecute(none, 0);
        dialog.doExecute(none, 0);
    }
    ui::SetBackend(nullptr);
    return 0;
}
