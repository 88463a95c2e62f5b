// The services of the PC that the editor calls: I/O ports, DOS, the display,
// the mouse driver and the keyboard buffer. Each call is shaped like the one
// the program made on DOS; a backend (hosts/headless, hosts/sdl, hosts/web,
// all built on the one model of the PC in machine/) provides them. Nothing
// else in the program touches the operating system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------- I/O ports
constexpr uint16_t kOplAddressPort = 0x388;  // register select; status on read
constexpr uint16_t kOplDataPort = 0x389;
constexpr uint16_t kMixerIndexPort = 0x224;
constexpr uint16_t kMixerDataPort = 0x225;

void portWrite(uint16_t port, uint8_t value);
uint8_t portRead(uint16_t port);

// ------------------------------------------------------------- DOS services
// The command tail: the text behind the program name.
std::string dosCommandTail();

// Files of the current directory, which behaves as a DOS drive: names are
// looked up without regard to case and a DOS short alias opens its file.
// A handle is >= 0; -1 means the call failed and dosLastError() says why.
int16_t dosOpenForReading(const std::string& name);
// Opens a new version of the file for writing. Nothing on disk changes until
// dosClose() succeeds; it then replaces the old file as a whole.
int16_t dosCreate(const std::string& name);

// Which file of the host a name stood for when it was read or written: its
// name in the directory and its identity on the disk. A DOS name can come to
// mean another file (a new long name takes the alias, a case-only twin
// appears); this cannot.
struct DosFileIdentity {
    std::string hostName;  // empty: no file
    uint64_t device = 0, inode = 0;
    int64_t birthNs = 0;  // when the file was made (0: not known)
};
// dosCreate() of that very file: fails when it is gone or its name now
// stands for another file.
int16_t dosCreateSame(const DosFileIdentity& file);
// The name to show for the file: shown when that name still finds it, else
// the DOS name the directory gives it now.
std::string dosNameFor(const DosFileIdentity& file, const std::string& shown);

enum class DosLineResult { line, end, error };
// Reads the next line. At most capacity bytes of it are kept in buffer and
// *length tells how many; the rest of the line is consumed and dropped.
// CR LF, a lone LF and a lone CR end a line; a last line without an end
// still counts.
DosLineResult dosReadLine(int16_t handle, char* buffer, size_t capacity, size_t* length);
// Writes the text followed by CR LF.
bool dosWriteLine(int16_t handle, const std::string& text);
// Closes the handle. For a file opened with dosCreate() this is where the
// new contents are flushed and put in the place of the old file; false when
// that failed, and then the old file is as it was. *file (when given) is
// the file read or written.
bool dosClose(int16_t handle, DosFileIdentity* file = nullptr);
// A few words on why the last failed call failed ("no such file", ...).
std::string dosLastError();

// Directory search. The disk transfer area is the caller's buffer of at
// least 43 bytes; find-first and find-next put the zero-terminated name of
// the match at offset 30 (13 bytes). They return true when DOS reports an
// error (the carry flag): no (further) match.
constexpr size_t kDtaNameOffset = 30;
constexpr size_t kDtaNameSize = 13;
void dosSetDiskTransferArea(uint8_t* area);
bool dosFindFirst(const std::string& pattern, uint16_t attributes);
bool dosFindNext();

// Time of day in hundredths of a second since midnight.
int32_t dosTimeOfDay();

// Writes a line of text on the screen through DOS (used for the one fatal
// message of the program).
void dosWriteLineToConsole(const std::string& text);

// Ends the program with the given status. Does not return.
[[noreturn]] void dosExit(int status);

// ------------------------------------------------------------------ display
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
// The standard 16-colour palette: red, green, blue of each colour index.
extern const uint8_t kVgaPalette[16][3];
enum class DisplayMode { text80, graphics640x480x16 };
// Entering the graphics mode sets every pixel to colour 0.
void displaySetMode(DisplayMode mode);
DisplayMode displayMode();
// The screen: kScreenHeight rows of kScreenWidth colour indices (0 to 15).
uint8_t* displayPixels();

// ------------------------------------------------------------- mouse driver
// Reset and detect: false when there is no mouse driver.
bool mouseReset();
// The driver counts hides: the pointer shows only when every hide has been
// matched by a show, and a show never takes it above visible.
void mouseShowPointer();
void mouseHidePointer();
// Buttons: 1 left, 2 right, 4 middle, summed. x 0..639, y 0..479.
void mouseRead(int16_t* buttons, int16_t* x, int16_t* y);

// ---------------------------------------------------------- keyboard buffer
// Takes one key from the type-ahead buffer without waiting. An ordinary key
// gives its character code and scan code; an extended key gives character 0
// and its scan code. False when the buffer is empty.
bool keyboardTake(uint8_t* character, uint8_t* scanCode);
// Empties the type-ahead buffer.
void keyboardFlush();
// The PC's buffer holds at most this many keys and drops further ones.
constexpr int kKeyboardBufferKeys = 15;

// ----------------------------------------------------------------- the host
// The name of the loaded bank, for the title of the host's window ("sfxed -
// NAME"; "sfxed" when empty). The program on DOS had no window; the
// headless machine ignores it.
void hostShowFileName(const std::string& name);
// A bank the host hands the program while its main screen waits for input
// (the web page's undo and sound tools): true and its 26 records in table
// when one is waiting. The program on DOS had no such host; every machine
// but the web page's hands none.
struct EffectRecord;
bool hostOfferedBank(EffectRecord* table);
