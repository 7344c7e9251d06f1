// quillon: lists, tests, prints and extracts the entries of ZIP archives. This
// file reads the command line and shows the help; each command has its own file.
#include "Charset.h"
#include "Commands.h"
#include "Console.h"
#include "LibraryMethods.h"
#include "PlatformCrypto.h"
#include "ZipCrypto.h"
#include "keel/CommandLine.h"
#include "keel/TempFiles.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifndef QUILLON_VERSION
// Used only when the build defines no version.
#define QUILLON_VERSION "0"
#endif

namespace {

// One row describes a command to the whole file: FindCommand looks up its name, the help functions
// print its texts, and RunCommand checks options and operands against it before calling Run.
struct TCommand {
    const char* Name;
    const char* Synopsis; // operands and options, after "quillon NAME"
    const char* Summary;  // one line for the command list
    const char* Details;  // what the command help adds: options, output
    // A letter followed by ':' takes a value: "lO:" means a plain -l and an -O with a value. "P:"
    // also admits --password-file.
    const char* Options;  // the single-letter options it takes
    // ARCHIVE counts as an operand, so print with one pattern has two.
    size_t MinOperands;
    size_t MaxOperands; // SIZE_MAX: any number
    // Called only once the operand count is within the limits, so a command may index its required
    // operands without a check.
    int (*Run)(const TArgs&);
};

// The largest size_t: no operand count can exceed it.
constexpr size_t Any = static_cast<size_t>(-1);

// The general help lists the commands in this order. "help" is not a row, because main handles it
// before the lookup.
const TCommand Commands[] = {
    {"list", "[-l] [-O CHARSET] ARCHIVE", "lists the entries, folders included",
     "One line per entry: size, TAB, compressed size, TAB, name. Folder names end in /.\n"
     "  -l  a table instead: size, compressed size, method, date and time, CRC-32,\n"
     "      name; and a totals line\n",
     "lO:", 1, 1, RunList},
    {"test", "[-q] [-O CHARSET] [PASSWORD OPTIONS] ARCHIVE", "checks the data and CRC-32 of every file entry",
     "Each failing entry is reported on standard error; a summary line follows on\n"
     "standard output: \"N entries OK\" or \"F of N entries failed\".\n"
     "  -q  no summary line\n",
     "qO:P:", 1, 1, RunTest},
    {"print", "[-O CHARSET] [PASSWORD OPTIONS] ARCHIVE [PATTERN...]", "writes entries' bytes to standard output",
     "The file entries that match a pattern (every file entry when none is given),\n"
     "in archive order, their bytes unchanged.\n",
     "O:P:", 1, Any, RunPrint},
    {"extract", "[-o|-n] [-q] [-O CHARSET] [PASSWORD OPTIONS] ARCHIVE FOLDER [PATTERN...]",
     "writes the entries below FOLDER",
     "Writes every entry (or those that match a pattern) below FOLDER, creating it\n"
     "when missing, and restores modification times and Unix permissions (never\n"
     "set-user-ID or set-group-ID). A symbolic link entry becomes a link when its\n"
     "target stays inside FOLDER, else a file holding the target, with a warning.\n"
     "A failing entry is reported and the others are still written.\n"
     "  -o  overwrite existing files without asking\n"
     "  -n  never overwrite existing files, silently\n"
     "  -q  no progress line\n"
     "Without -o or -n, quillon asks before replacing a file when standard input\n"
     "and standard error are a terminal; otherwise it keeps the file, reports it\n"
     "and exits with 1. On a terminal, a progress line on standard error follows\n"
     "the bytes written.\n",
     "onqO:P:", 2, Any, RunExtract},
    {"info", "ARCHIVE", "the UnZip element's detail lines and summary",
     "One line per file entry (date, size, compressed size, ratio, name), then the\n"
     "summary line, as the desktop programs show them.\n",
     "", 1, 1, RunInfo},
};

const char* const Patterns = "Patterns: * matches any run of characters, '/' included; ? one character;\n"
                             "[abc], [a-z], [!abc] one of a set. A pattern that matches a folder picks\n"
                             "everything below it. Quote patterns so that the shell leaves them alone.\n";

const char* const Names = "Names are shown and written in UTF-8: as the archive gives them when it marks\n"
                          "them UTF-8 or holds a Unicode path field for them, when they are valid UTF-8,\n"
                          "else read in code page 437, the code page of DOS.\n"
                          "  -O CHARSET  read names that are not marked UTF-8 in this code page instead:\n"
                          "              archives made on Windows in another language (CP866 Russian,\n"
                          "              CP932 Japanese, CP936 Chinese, CP1252 Western)\n";

const char* const Passwords = "Password options, for encrypted entries (the traditional ZIP cipher and AES):\n"
                              "  -P PASSWORD            the password; other users of this machine can see it\n"
                              "                         in the list of processes: prefer the file or the question\n"
                              "  --password-file FILE   the password is FILE's first line, without its line end\n"
                              "Without either, quillon asks on the terminal, without showing what is typed,\n"
                              "when an entry needs a password and standard input is a terminal (once for the\n"
                              "archive, and again after a wrong one); otherwise encrypted entries fail.\n";

const char* const ExitCodes = "Exit codes, the same in every command:\n"
                              "  0  everything asked for was done\n"
                              "  1  some entries failed, or the output could not be written\n"
                              "  2  the archive could not be read\n"
                              "  3  the command line was wrong\n";

// Goes to standard output when the help was asked for, to standard error when the command line was
// empty.
void PrintHelp(FILE* out)
{
    std::fputs("usage: quillon COMMAND [OPTIONS] ARCHIVE [OPERANDS]\n\n"
               "Lists, tests, prints and extracts the entries of ZIP archives.\n\n"
               "Commands:\n",
               out);
    for (const TCommand& c : Commands)
        std::fprintf(out, "  %-8s %s\n           %s\n", c.Name, c.Synopsis, c.Summary);
    std::fputs("  help     [COMMAND]\n"
               "           this text, or one command's options\n\n",
               out);
    std::fputs(Patterns, out);
    std::fputs("\n", out);
    std::fputs(ExitCodes, out);
    std::fputs("\n--help shows this text, --version the version.\n", out);
}

// The row decides which sections follow: list has "O:" but no "P:", so it gets the part on names
// and not the one on passwords; info, with no options and no PATTERN, gets only the exit codes.
void PrintCommandHelp(const TCommand& c)
{
    std::printf("usage: quillon %s %s\n\n%s\n", c.Name, c.Synopsis, c.Details);
    if (std::strstr(c.Synopsis, "PATTERN") != nullptr)
        std::printf("%s\n", Patterns);
    if (std::strstr(c.Options, "O:") != nullptr)
        std::printf("%s\n", Names);
    if (std::strstr(c.Options, "P:") != nullptr)
        std::printf("%s\n", Passwords);
    std::fputs(ExitCodes, stdout);
}

// Returns the exit code, so that a caller can report and leave in one statement. `command` is null
// when no valid command is known, and the hint then points to the general help.
int UsageError(const std::string& text, const char* command)
{
    ReportError(text);
    if (command != nullptr)
        std::fprintf(stderr, "Try 'quillon help %s'.\n", command);
    else
        std::fputs("Try 'quillon --help'.\n", stderr);
    return ExitUsage;
}

// Only the full name matches, not a shortened one; null when there is none.
const TCommand* FindCommand(std::string_view name)
{
    for (const TCommand& c : Commands)
        if (name == c.Name)
            return &c;
    return nullptr;
}

// Serves "help", "--help" and "-h" alike: the word after it, if there is one, names the command to
// explain.
int Help(int argc, char** argv)
{
    if (argc < 3) {
        PrintHelp(stdout);
        return FinishOutput() ? ExitOk : ExitFailed;
    }
    const TCommand* c = FindCommand(argv[2]);
    if (c == nullptr)
        return UsageError(std::string("unknown command '") + argv[2] + "'", nullptr);
    PrintCommandHelp(*c);
    return FinishOutput() ? ExitOk : ExitFailed;
}

// Sorts the words after the command into options, values and operands, then opens the charset and
// checks the operand count, and only then runs the command. A wrong command line therefore ends
// before the archive is opened.
int RunCommand(const TCommand& c, int argc, char** argv)
{
    TArgs args;
    bool optionsEnd = false;
    // Starts after the program's name and the command's.
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" and an empty word are operands too. After "--" so is everything else, which
        // lets a pattern or file name start with '-'.
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            args.Operands.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "--help" || arg == "-h") {
            // Takes effect when it is reached: an error in an earlier word is reported instead,
            // and later words are not read.
            PrintCommandHelp(c);
            return FinishOutput() ? ExitOk : ExitFailed;
        } else if (arg == "--password-file" && std::strstr(c.Options, "P:") != nullptr) {
            // Steps onto the next word, which is the file's name even when it starts with '-'.
            if (++i == argc)
                return UsageError(std::string(c.Name) + ": --password-file needs a FILE", c.Name);
            args.PasswordFile = argv[i];
        } else if (arg.starts_with("--")) {
            // Has to come before the letters, or the second '-' would be read as one. A command
            // without "P:" in its options also ends here for --password-file.
            return UsageError(std::string(c.Name) + ": unknown option '" + std::string(arg) + "'", c.Name);
        } else {
            // letters, of which one that takes a value (marked "X:" in Options) ends
            // the word: the value is the rest of it or the next argument
            for (size_t at = 1; at < arg.size(); ++at) {
                const char letter = arg[at];
                // ':' is only a marker in Options, yet strchr would find it there and accept "-:"
                // as an option.
                const char* known = letter == ':' ? nullptr : std::strchr(c.Options, letter);
                if (known == nullptr)
                    return UsageError(std::string(c.Name) + ": unknown option '-" + letter + "'", c.Name);
                // At the last letter, known[1] is the string's terminator, which counts as no
                // value.
                if (known[1] != ':') {
                    args.Options += letter;
                    continue;
                }
                char* value = nullptr;
                // "-OCP866" and "-O CP866" both give "CP866", and "-lOCP866" sets -l first. The
                // next word is taken whatever it starts with.
                if (at + 1 < arg.size())
                    value = argv[i] + at + 1;
                else if (i + 1 < argc)
                    value = argv[++i];
                else
                    return UsageError(std::string(c.Name) + ": option '-" + letter + "' needs a value", c.Name);
                // Has to be stored before the argument is wiped below. A repeated option replaces
                // the earlier value.
                args.Values[letter] = value;
                // the password, out of the command line that others may read later
                if (letter == 'P')
                    ZipWipe(value, std::strlen(value));
                // The rest of the word was the value, so its characters must not be read as
                // letters.
                break;
            }
        }
    }
    // Opened once here for every command, so an unknown charset is a usage error.
    if (const std::string* charset = args.Value('O')) {
        std::string reason;
        args.Charset = OpenCharset(*charset, reason);
        if (args.Charset == nullptr)
            return UsageError(std::string(c.Name) + ": " + reason, c.Name);
    }
    // Only extract needs two operands, so whenever one was given and another is missing, it is
    // FOLDER. A new command with a different second operand needs its own wording here.
    if (args.Operands.size() < c.MinOperands)
        return UsageError(std::string(c.Name) + ": missing " + (args.Operands.empty() ? "ARCHIVE" : "FOLDER"), c.Name);
    // MaxOperands is also the index of the first operand too many: "list a b" allows one and names
    // 'b'.
    if (args.Operands.size() > c.MaxOperands)
        return UsageError(std::string(c.Name) + ": unexpected '" + args.Operands[c.MaxOperands] + "'", c.Name);
    // Held back so that the password in `args` can be wiped before returning; it has to stay
    // intact while the command runs, since TPasswordSource loads it from there.
    const int exit = c.Run(args);
    if (auto password = args.Values.find('P'); password != args.Values.end())
        ZipWipe(password->second.data(), password->second.size());
    return exit;
}

} // namespace

int main(int argc, char** systemArgv)
{
    // Names and paths are UTF-8 throughout, on Windows too.
    std::vector<std::string> arguments = keel::Utf8Arguments(argc, systemArgv);
    // These point into the strings of `arguments`, which must neither grow nor change length from
    // here on. The null at the end keeps the form that argv has in C.
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    // Counts the converted arguments, so that it matches `pointers`.
    argc = static_cast<int>(arguments.size());
    char** argv = pointers.data();
    keel::PrintUtf8ToConsole();
    // Ctrl+C or a kill during an extraction removes the files being written.
    keel::RemoveTempFilesWhenInterrupted();
    // Both installs come before any command is chosen, so that the decoders are in place when an
    // entry is read.
    InstallLibraryMethods(); // bzip2, LZMA, xz and Zstandard entries
    InstallPlatformCrypto(); // AES-encrypted entries
    // An empty command line is an error, unlike --help: same text, but on standard error and with
    // the usage exit code.
    if (argc < 2) {
        PrintHelp(stderr);
        return ExitUsage;
    }
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h" || first == "help")
        return Help(argc, argv);
    if (first == "--version") {
        std::printf("quillon %s\n", QUILLON_VERSION);
        return FinishOutput() ? ExitOk : ExitFailed;
    }
    // Anything that is not a command ends in a usage error; the leading '-' below only decides how
    // it is worded.
    if (const TCommand* c = FindCommand(first))
        return RunCommand(*c, argc, argv);
    if (first.starts_with("-"))
        return UsageError("unknown option '" + std::string(first) + "'", nullptr);
    return UsageError("unknown command '" + std::string(first) + "'", nullptr);
}
