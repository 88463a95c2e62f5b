// Makes a program's manual page from its own --help texts, so that the page
// says what the program says: the description, usage, arguments, options
// and closing notes of PROGRAM --help, and for each command in its
// "Subcommands:" list (and theirs) the same of PROGRAM COMMAND --help.
// The template is roff with the lines @TH@, @SYNOPSIS@, @DESCRIPTION@ (the
// first line of --help), @NOTES@ (its closing paragraphs) and @SECTIONS@
// (its lists: arguments, options, environment, the commands), which are
// replaced; the rest (the name line, exit status, files, see also) is the
// template's own.
//
//   manpage PROGRAM TEMPLATE OUT
//
// The page's date is SOURCE_DATE_EPOCH when it is set (a package build),
// today otherwise.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string term;  // "--seconds FLOAT:SECONDS in [0.001 - 600]", "BANK TEXT REQUIRED"
    std::string text;
};

struct Section {
    std::string title;  // "Options", "Positionals", "Subcommands", "Environment"
    std::vector<Entry> entries;
};

// A --help text as CLI11 lays it out (and sfxed's own, laid out the same):
// the description, "Usage: ...", sections of indented entries, closing
// paragraphs.
struct Help {
    std::string description;
    std::string usage;
    std::vector<Section> sections;
    std::vector<std::string> paragraphs;
};

[[noreturn]] void fail(const std::string& text) {
    std::cerr << "manpage: " << text << "\n";
    std::exit(1);
}

std::string trimmed(const std::string& text) {
    size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos) return "";
    return text.substr(from, text.find_last_not_of(' ') - from + 1);
}

std::string shellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The standard output of the program with these words; it must succeed.
std::string outputOf(const std::string& program, const std::vector<std::string>& words) {
    std::string command = shellQuoted(program);
    for (const std::string& w : words) command += " " + shellQuoted(w);
    FILE* pipe = popen((command + " </dev/null").c_str(), "r");
    if (pipe == nullptr) fail("cannot run " + command);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    if (pclose(pipe) != 0) fail(command + " failed");
    for (unsigned char c : out)
        if (c >= 0x80) fail(command + " printed a character that is not ASCII");
    return out;
}

Help parseHelp(const std::string& text, const std::string& what) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    Help help;
    size_t i = 0;
    for (; i < lines.size() && lines[i].rfind("Usage: ", 0) != 0; ++i)
        help.description += (help.description.empty() ? "" : " ") + trimmed(lines[i]);
    if (i == lines.size()) fail(what + " has no 'Usage:' line");
    help.usage = trimmed(lines[i++].substr(7));
    std::string paragraph;
    auto endParagraph = [&] {
        if (!paragraph.empty()) help.paragraphs.push_back(paragraph);
        paragraph.clear();
    };
    while (i < lines.size()) {
        const std::string& line = lines[i];
        bool heading = !line.empty() && line[0] != ' ' && line.back() == ':' && i + 1 < lines.size() &&
                       lines[i + 1].rfind("  ", 0) == 0;
        if (heading) {
            endParagraph();
            Section section{line.substr(0, line.size() - 1), {}};
            for (++i; i < lines.size() && lines[i].rfind("  ", 0) == 0; ++i) {
                if (lines[i].rfind("   ", 0) == 0) {  // the entry's text goes on
                    if (section.entries.empty()) fail(what + ": an indented line before any entry");
                    Entry& last = section.entries.back();
                    last.text += (last.text.empty() ? "" : " ") + trimmed(lines[i]);
                    continue;
                }
                std::string body = lines[i].substr(2);
                size_t gap = body.find("  ");
                section.entries.push_back(
                    {trimmed(body.substr(0, gap)), gap == std::string::npos ? "" : trimmed(body.substr(gap))});
            }
            help.sections.push_back(section);
            continue;
        }
        if (trimmed(line).empty())
            endParagraph();
        else
            paragraph += (paragraph.empty() ? "" : "\n") + trimmed(line);
        ++i;
    }
    endParagraph();
    return help;
}

// Text as roff shows it: a backslash and every - as themselves (so that an
// option copied from the page works), and no line taken for a request.
std::string roff(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

// "--seconds FLOAT:SECONDS in [...]" with the name in bold; an argument's
// name ("BANK TEXT REQUIRED") in italics. A long list of values may break
// after its commas.
std::string term(const std::string& text) {
    size_t space = text.find(' ');
    std::string name = text.substr(0, space), rest = space == std::string::npos ? "" : text.substr(space);
    std::string shown;
    for (char c : roff(rest)) shown += c == ',' ? std::string(",\\:") : std::string(1, c);
    return (name[0] == '-' ? "\\fB" : "\\fI") + roff(name) + "\\fR" + shown;
}

std::string synopsis(const std::string& usage) {
    size_t space = usage.find(' ');
    return ".B " + roff(usage.substr(0, space)) + "\n" +
           (space == std::string::npos ? "" : roff(usage.substr(space + 1)) + "\n");
}

std::string paragraphs(const Help& help) {
    std::string out;
    for (const std::string& p : help.paragraphs) out += ".PP\n" + roff(p) + "\n";
    return out;
}

bool isHelpOption(const Entry& e) { return e.term == "-h,--help" || e.term == "--help-all"; }

std::string entries(const Section& section, bool withHelpOptions) {
    std::string out;
    for (const Entry& e : section.entries)
        if (withHelpOptions || !isHelpOption(e)) out += ".TP\n" + term(e.term) + "\n" + roff(e.text) + "\n";
    return out;
}

const Section* sectionOf(const Help& help, const std::string& title) {
    for (const Section& s : help.sections)
        if (s.title == title) return &s;
    return nullptr;
}

// A command's own part of the page, then its commands': the help options,
// on every command, are told once, among the program's options.
std::string commandPart(const std::string& program, const std::vector<std::string>& words) {
    std::vector<std::string> asked = words;
    asked.push_back("--help");
    std::string name = "the help of";
    for (const std::string& w : words) name += " " + w;
    Help help = parseHelp(outputOf(program, asked), name);
    std::string out = ".SS \"" + roff(help.usage) + "\"\n" + roff(help.description) + "\n";
    for (const Section& s : help.sections)
        if (s.title != "Subcommands") out += entries(s, false);
    out += paragraphs(help);
    if (const Section* commands = sectionOf(help, "Subcommands"))
        for (const Entry& c : commands->entries) {
            std::vector<std::string> deeper = words;
            deeper.push_back(c.term);
            out += commandPart(program, deeper);
        }
    return out;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string pageDate() {
    std::time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"))
        now = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&now));
    return date;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) fail("usage: manpage PROGRAM TEMPLATE OUT");
    std::string program = argv[1];
    std::ifstream templateFile(argv[2]);
    if (!templateFile) fail(std::string("cannot read ") + argv[2]);

    std::string version = outputOf(program, {"--version"});
    version = version.substr(0, version.find('\n'));  // "sfxtool 0.1 (git ...)"
    std::string name = version.substr(0, version.find(' '));
    Help help = parseHelp(outputOf(program, {"--help"}), name + " --help");
    // "sfxtool: run, inspect, ..." is told without the name in front.
    if (help.description.rfind(name + ": ", 0) == 0) help.description = help.description.substr(name.size() + 2);
    if (!help.description.empty()) help.description[0] = static_cast<char>(std::toupper(help.description[0]));

    std::string page;
    for (std::string line; std::getline(templateFile, line);) {
        if (line == "@TH@") {
            page += ".TH " + upper(name) + " 1 " + pageDate() + " \"sfxed" + roff(version.substr(name.size())) +
                    "\" \"User Commands\"\n";
        } else if (line == "@SYNOPSIS@") {
            page += synopsis(help.usage);
        } else if (line == "@DESCRIPTION@") {
            page += roff(help.description) + ".\n";
        } else if (line == "@NOTES@") {
            page += paragraphs(help);
        } else if (line == "@SECTIONS@") {
            for (const Section& s : help.sections) {
                if (s.title == "Subcommands") {
                    page += ".SH COMMANDS\n";
                    for (const Entry& c : s.entries) page += commandPart(program, {c.term});
                } else {
                    page += ".SH " + upper(s.title == "Positionals" ? "Arguments" : s.title) + "\n" + entries(s, true);
                }
            }
        } else {
            page += line + "\n";
        }
    }
    // Whole or not at all: a page cut short would pass for made.
    std::string partial = std::string(argv[3]) + ".tmp";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << page;
    out.close();
    if (!out || std::rename(partial.c_str(), argv[3]) != 0) {
        std::remove(partial.c_str());
        fail(std::string("cannot write ") + argv[3]);
    }
    return 0;
}
