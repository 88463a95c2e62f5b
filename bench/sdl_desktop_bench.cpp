// The desktop machine's speed, each beside a minimal SDL2 program (a window
// of the same size, one frame, the same audio device held open, waiting for
// events): the time from the start of the process to the first complete
// frame on the window; the processor time of the editor waiting for input
// (after the start-up note, and after Stop Fx on a note); the time from
// the last register write of a play to the first output sample of its note,
// with the device playing and with the device let go while the chip
// rested; and how long the editor goes on acting on clicks made faster than
// it reads them (20 in a second on an arrow; 100 anywhere below the menu
// bar, then Esc).
//
// Needs a display: run it under `xvfb-run -a -s "-screen 0 1280x1024x24"`;
// the clicks need xdotool. The sound goes to SDL's dummy device unless
// SDL_AUDIODRIVER says otherwise. bench/desktop_bench.sh runs it beside the
// same benchmark built on an earlier version of the program.
// Usage: sdl_desktop_bench [start|idle|response|clicks]...
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/run_editor.h"
#include "machine/backend.h"
#include "hosts/sdl/sdl_backend.h"
#include "hosts/sdl/sdl_main.h"
#include "hosts/sdl/sdl_sound.h"

// Built on an earlier version too (bench/desktop_bench.sh): what only this
// version has is measured where it is there.
#if __has_include("opl/output_stage.h")
#define SFXED_BENCH_RESTING_DEVICE 1
#endif

namespace {

using Clock = std::chrono::steady_clock;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// ------------------------------------------------ the editor in a child

// The editor's calls, passed on to the desktop machine; tells the parent
// of every read of the mouse that reports the left button (on an arrow
// each such read of the main loop is a step of the value).
class PressWatcher : public PlatformBackend {
public:
    PressWatcher(PlatformBackend& machine, int fd) : machine(machine), fd(fd) {}
    void portWrite(uint16_t port, uint8_t value) override { machine.portWrite(port, value); }
    uint8_t portRead(uint16_t port) override { return machine.portRead(port); }
    int32_t timeOfDay() override { return machine.timeOfDay(); }
    void writeLineToConsole(const std::string& text) override { machine.writeLineToConsole(text); }
    void setDisplayMode(DisplayMode mode) override { machine.setDisplayMode(mode); }
    DisplayMode displayMode() override { return machine.displayMode(); }
    uint8_t* pixels() override { return machine.pixels(); }
    bool mouseReset() override { return machine.mouseReset(); }
    void mouseShow() override { machine.mouseShow(); }
    void mouseHide() override { machine.mouseHide(); }
    void mouseRead(int16_t* buttons, int16_t* x, int16_t* y) override {
        machine.mouseRead(buttons, x, y);
        if (*buttons & 1) dprintf(fd, "press %lld\n", static_cast<long long>(nowNs()));
    }
    bool keyboardTake(uint8_t* character, uint8_t* scanCode) override {
        return machine.keyboardTake(character, scanCode);
    }
    void keyboardFlush() override { machine.keyboardFlush(); }
    void showFileName(const std::string& name) override { machine.showFileName(name); }
    DosDrive& drive() override { return machine.drive(); }
    void useDirectory(const std::string& hostDirectory) override { machine.useDirectory(hostDirectory); }

private:
    PlatformBackend& machine;
    int fd;
};

// The child: the editor on the desktop, telling the parent through the
// pipe when its first frame is on the window ("frame NS"), when the chip
// has come to rest after the start-up note ("rest NS"), each press it
// reads ("press NS", mode clicks) and when the editor has ended ("end NS").
// In mode start it closes its window right after the first frame.
int runChild(int fd, const std::string& mode) {
    std::atomic<bool> done{false};
    std::thread watcher;
    DesktopRun run;
    run.onOpened = [&](SdlBackend& machine) {
        auto firstFrame = std::make_shared<bool>(true);
        bool quit = mode == "start";
        machine.onFramePresented = [fd, firstFrame, quit] {
            if (!*firstFrame) return;
            *firstFrame = false;
            dprintf(fd, "frame %lld\n", static_cast<long long>(nowNs()));
            if (quit) {
                SDL_Event event{};
                event.type = SDL_QUIT;
                SDL_PushEvent(&event);
            }
        };
        DesktopSound* sound = machine.sound();
        watcher = std::thread([fd, sound, &done] {
            // Watches the first note of the start-up until the chip rests
            // (the sound may open only after the first frame).
            bool wasRunning = false;
            while (!done) {
                OplRenderer* chip = sound ? sound->renderer() : nullptr;
                bool running = chip && chip->chipRunning();
                if (wasRunning && !running) break;
                wasRunning = running;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            dprintf(fd, "rest %lld\n", static_cast<long long>(nowNs()));
        });
    };
    int status = runOnDesktop(run, [&](SdlBackend& machine) {
        int editorStatus;
        if (mode == "clicks") {
            PressWatcher watching(machine, fd);
            editorStatus = runEditorOn(watching, ".", "");
        } else {
            editorStatus = runEditorOn(machine, ".", "");
        }
        dprintf(fd, "end %lld\n", static_cast<long long>(nowNs()));
        return editorStatus;
    });
    done = true;
    if (watcher.joinable()) watcher.join();
    return status;
}

// A minimal SDL2 program: a window of the editor's size at scale 2, one
// frame, an audio device as the editor's with buffers of the given frames
// (none for 0) held open with a callback that plays silence, and a wait for
// events until it is closed.
void silence(void*, Uint8* stream, int length) { std::memset(stream, 0, static_cast<size_t>(length)); }

int runMinimal(int fd, const std::string& mode, int bufferFrames) {
    // The editor's hint for X: its picture goes to the server as a shared
    // memory image, not through an OpenGL driver.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow("sfxed minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 960, 0);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) return 1;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 170));
    SDL_UpdateWindowSurface(window);
    dprintf(fd, "frame %lld\n", static_cast<long long>(nowNs()));
    if (mode == "start") {
        SDL_Quit();
        return 0;
    }
    SDL_AudioDeviceID device = 0;
    if (bufferFrames > 0) {
        SDL_InitSubSystem(SDL_INIT_AUDIO);
        SDL_AudioSpec wanted{}, obtained{};
        wanted.freq = 49716;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        wanted.samples = static_cast<Uint16>(bufferFrames);
        wanted.callback = silence;
        device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device != 0) SDL_PauseAudioDevice(device, 0);
    }
    dprintf(fd, "rest %lld\n", static_cast<long long>(nowNs()));
    SDL_Event event;
    while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {}
    if (device != 0) SDL_CloseAudioDevice(device);
    SDL_Quit();
    return 0;
}

struct Child {
    pid_t pid = -1;
    FILE* messages = nullptr;
    int64_t startNs = 0;
};

// program: "editor", or "minimal" with the frames of its audio buffers.
Child startChild(const char* self, const std::string& program, const char* mode, int bufferFrames = 128) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    Child child;
    child.startNs = nowNs();
    child.pid = fork();
    if (child.pid == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        std::string frames = std::to_string(bufferFrames);
        execl(self, "sdl_desktop_bench", "--child", program.c_str(), mode, fd.c_str(), frames.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    child.messages = fdopen(fds[0], "r");
    return child;
}

// The next message of the given kind; -1 when the child ended first.
int64_t waitFor(Child& child, const char* kind) {
    char line[128];
    while (std::fgets(line, sizeof line, child.messages)) {
        char word[16];
        long long ns;
        if (std::sscanf(line, "%15s %lld", word, &ns) == 2 && std::strcmp(word, kind) == 0) return ns;
    }
    return -1;
}

// Every message of the given kind until the one that ends the list.
std::vector<int64_t> collect(Child& child, const char* kind, const char* until, int64_t* untilNs) {
    std::vector<int64_t> times;
    char line[128];
    *untilNs = -1;
    while (std::fgets(line, sizeof line, child.messages)) {
        char word[16];
        long long ns;
        if (std::sscanf(line, "%15s %lld", word, &ns) != 2) continue;
        if (std::strcmp(word, kind) == 0) times.push_back(ns);
        if (std::strcmp(word, until) == 0) {
            *untilNs = ns;
            break;
        }
    }
    return times;
}

int endChild(Child& child) {
    int status = 0;
    waitpid(child.pid, &status, 0);
    std::fclose(child.messages);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Processor time of the process (every thread), in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15; ++i) {
        rest >> field;
        if (i == 14) utime = std::stoll(field);
        if (i == 15) stime = std::stoll(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The share of a core the process uses over the given seconds.
double coreShare(pid_t pid, double seconds) {
    double before = cpuSeconds(pid);
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    return 100.0 * (cpuSeconds(pid) - before) / wall;
}

// ------------------------------------------------------- the window

int run(const std::string& command) { return std::system(command.c_str()); }

// The window of the editor and where a screen pixel lies in it.
struct Window {
    std::string id;
    int scale = 1, left = 0, top = 0;
    bool found = false;
    std::string at(int x, int y) const {
        return std::to_string(left + x * scale + scale / 2) + " " + std::to_string(top + y * scale + scale / 2);
    }
};

Window findWindow() {
    Window w;
    FILE* p = popen("xdotool search --sync --onlyvisible --name '^sfxed$' 2>/dev/null | head -n 1", "r");
    char id[64] = {};
    if (p && std::fgets(id, sizeof id, p)) w.id = std::string(id, std::strcspn(id, "\n"));
    if (p) pclose(p);
    if (w.id.empty()) return w;
    p = popen(("xdotool getwindowgeometry --shell " + w.id).c_str(), "r");
    int width = 0, height = 0;
    char line[64];
    while (p && std::fgets(line, sizeof line, p)) {
        std::sscanf(line, "WIDTH=%d", &width);
        std::sscanf(line, "HEIGHT=%d", &height);
    }
    if (p) pclose(p);
    w.scale = std::max(1, std::min(width / 640, height / 480));
    w.left = (width - 640 * w.scale) / 2;
    w.top = (height - 480 * w.scale) / 2;
    w.found = width > 0;
    return w;
}

void clickAt(const Window& w, int x, int y) {
    run("xdotool mousemove --window " + w.id + " " + w.at(x, y) + " sleep 0.05 click 1");
}

// ------------------------------------------------------- the benchmarks

void printTimes(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("  %-38s median %6.1f ms, best %6.1f, worst %6.1f (%zu runs)\n", what, ms[ms.size() / 2], ms.front(),
                ms.back(), ms.size());
}

void benchStart(const char* self) {
    std::printf("start to the first frame on the window:\n");
    for (const char* program : {"editor", "minimal"}) {
        std::vector<double> ms;
        for (int i = 0; i < 10; ++i) {
            Child child = startChild(self, program, "start");
            int64_t frame = waitFor(child, "frame");
            endChild(child);
            if (frame < 0) {
                std::printf("  %s: the child ended without a frame\n", program);
                return;
            }
            ms.push_back(static_cast<double>(frame - child.startNs) / 1e6);
        }
        printTimes(std::strcmp(program, "editor") == 0 ? "the editor" : "a minimal SDL2 program", ms);
    }
}

void benchIdle(const char* self) {
    // The kernel counts processor time in hundredths of a second: over 10 s
    // a figure is good to 0.1 % of a core, over 20 s to 0.05 %.
    std::printf("processor time, waiting for input (the minimal programs over 10 s, the editor over 20 s):\n");
    for (int frames : {0, 128, 256}) {
        Child minimal = startChild(self, "minimal", "idle", frames);
        if (waitFor(minimal, "rest") >= 0) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            std::string what = frames == 0
                                   ? "a minimal SDL2 program, no audio device"
                                   : "a minimal SDL2 program, " + std::to_string(frames) + "-frame audio buffers";
            std::printf("  %-54s %5.2f %% of a core\n", what.c_str(), coreShare(minimal.pid, 10));
        }
        kill(minimal.pid, SIGTERM);
        endChild(minimal);
    }

    Child child = startChild(self, "editor", "idle");
    int64_t frame = waitFor(child, "frame");
    if (frame < 0) {
        std::printf("  the editor ended without a frame\n");
        endChild(child);
        return;
    }
    double atFrame = cpuSeconds(child.pid);
    int64_t rest = waitFor(child, "rest");
    double atRest = cpuSeconds(child.pid);
    double noteSeconds = static_cast<double>(rest - frame) / 1e9;
    std::printf("  %-54s %5.2f %% of a core (%.2f s)\n", "the editor while the start-up note sounds",
                100.0 * (atRest - atFrame) / noteSeconds, noteSeconds);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("  %-54s %5.2f %% of a core\n", "the editor, once the start-up note has died away",
                coreShare(child.pid, 20));
    Window w = findWindow();
    if (w.found && run("command -v xdotool >/dev/null") == 0) {
        clickAt(w, 110, 155);  // Play Fx
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        clickAt(w, 220, 155);  // Stop Fx while the note sounds
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::printf("  %-54s %5.2f %% of a core\n", "the editor, from 2 s after Stop Fx on a sounding note",
                    coreShare(child.pid, 20));
    }
    kill(child.pid, SIGTERM);
    endChild(child);
}

// ------------------------------------------------------ the response

struct Stats {
    double mean, worst;
};
Stats statsOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    return {sum / static_cast<double>(v.size()), v.back()};
}

// The writes of a play of the default effect, and of a silence.
const uint8_t kPlay[15][2] = {{0xB0, 0x00}, {0x20, 0x80}, {0x23, 0xC0}, {0x40, 0x00}, {0x43, 0x00},
                              {0x60, 0xB7}, {0x63, 0x49}, {0x80, 0x78}, {0x83, 0x64}, {0xA0, 0x00},
                              {0xBD, 0xC0}, {0xC0, 0x01}, {0xE0, 0x00}, {0xE3, 0x00}, {0xB0, 0x37}};

// Plays the default effect the given number of times, each after a pause
// of about pauseMs with the chip silenced, and measures in frames the time
// from the last write of each play (and from the first) to the first output
// sample of its note.
void measurePlays(DesktopSound& sound, int plays, int pauseMs, bool letGo, const char* title) {
    OplRenderer* chip = sound.renderer();
    int rate = chip->rate();
    std::mutex lock;
    int64_t firstNs = -1, lastNs = -1;  // the writes of the play being measured
    std::vector<double> fromLast, fromFirst, onsets;
    std::atomic<int> measured{0};
    sound.observeBuffers([&](const int16_t* mono, int frames) {
        int64_t at = nowNs();
        std::lock_guard<std::mutex> hold(lock);
        if (lastNs < 0) return;
        // The note, not the flicker of the silenced chip's output.
        for (int i = 0; i < frames; ++i)
            if (std::abs(mono[i]) > 64) {
                fromLast.push_back(static_cast<double>(at - lastNs) * rate / 1e9 + i);
                fromFirst.push_back(static_cast<double>(at - firstNs) * rate / 1e9 + i);
                onsets.push_back(i);
                lastNs = firstNs = -1;
                ++measured;
                return;
            }
    });
    auto write = [&](uint8_t reg, uint8_t value) { sound.writeRegister({reg, value}); };
    std::mt19937 random(1);
    [[maybe_unused]] int opensBefore = 0;
#ifdef SFXED_BENCH_RESTING_DEVICE
    opensBefore = sound.deviceOpens();
#endif
    for (int n = 0; n < plays; ++n) {
        // A silenced chip (the output of a silenced note falls to zero
        // within a few milliseconds), then a play at a random moment.
        for (int r : {0x40, 0x43}) write(static_cast<uint8_t>(r), 0x3F);
        write(0xB0, 0x00);
        for (int r : {0x60, 0x63, 0x80, 0x83}) write(static_cast<uint8_t>(r), 0xFF);
        auto until = Clock::now() + std::chrono::milliseconds(pauseMs + static_cast<int>(random() % 20));
        while (Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
#ifdef SFXED_BENCH_RESTING_DEVICE
            if (letGo) sound.letGoWhileResting();  // as the editor's waits do
#endif
        }
        {
            std::lock_guard<std::mutex> hold(lock);
            firstNs = nowNs();
            for (const auto& w : kPlay) write(w[0], w[1]);
            lastNs = nowNs();
        }
        for (int i = 0; i < 200 && measured.load() == n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sound.observeBuffers(nullptr);
    if (fromLast.empty()) {
        std::printf("  %s: no note was heard\n", title);
        return;
    }
    Stats last = statsOf(fromLast), first = statsOf(fromFirst), onset = statsOf(onsets);
    std::printf("  %s (%zu plays):\n", title, fromLast.size());
    std::printf("    %-52s mean %6.1f  worst %6.1f frames\n", "last write to the first output sample", last.mean,
                last.worst);
    std::printf("    %-52s mean %6.1f  worst %6.1f frames\n", "first write to the first output sample", first.mean,
                first.worst);
    std::printf("    %-52s mean %6.1f  worst %6.1f frames\n", "of which the chip's own onset", onset.mean, onset.worst);
    int opens = 0;
#ifdef SFXED_BENCH_RESTING_DEVICE
    opens = sound.deviceOpens() - opensBefore;
#endif
    if (letGo) std::printf("    the device was opened again %d times\n", opens);
}

// The wait from a moment to the next callback of a bare SDL2 device: the
// floor of any response at that buffer size.
void measureBareDevice(int bufferFrames) {
    struct Ticks {
        std::mutex lock;
        std::vector<int64_t> at;
    } ticks;
    SDL_AudioSpec wanted{}, obtained{};
    wanted.freq = 49716;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = static_cast<Uint16>(bufferFrames);
    wanted.userdata = &ticks;
    wanted.callback = [](void* self, Uint8* stream, int length) {
        auto* t = static_cast<Ticks*>(self);
        std::memset(stream, 0, static_cast<size_t>(length));
        std::lock_guard<std::mutex> hold(t->lock);
        t->at.push_back(nowNs());
    };
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) return;
    SDL_PauseAudioDevice(device, 0);
    std::mt19937 random(2);
    std::vector<double> waits;
    for (int n = 0; n < 100; ++n) {
        std::this_thread::sleep_for(std::chrono::microseconds(20000 + random() % 10000));
        int64_t moment = nowNs();
        size_t seen;
        {
            std::lock_guard<std::mutex> hold(ticks.lock);
            seen = ticks.at.size();
        }
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard<std::mutex> hold(ticks.lock);
            if (ticks.at.size() > seen) {
                waits.push_back(static_cast<double>(ticks.at[seen] - moment) * obtained.freq / 1e9);
                break;
            }
        }
    }
    SDL_CloseAudioDevice(device);
    if (waits.empty()) return;
    Stats s = statsOf(waits);
    std::printf(
        "  a minimal SDL2 program, %d-frame buffers: a moment to the next callback mean %6.1f  worst %6.1f "
        "frames\n",
        bufferFrames, s.mean, s.worst);
}

void benchResponse() {
    std::printf("response:\n");
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    for (int frames : {128, 256}) measureBareDevice(frames);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::vector<std::string> warnings;
    DesktopSound sound(&warnings);
    for (const auto& w : warnings) std::printf("%s\n", w.c_str());
    OplRenderer* chip = sound.renderer();
    if (chip == nullptr) {
        std::printf("  no audio device\n");
        return;
    }
    std::printf("  the editor's sound: %s at %d Hz, buffers of %d frames\n", chip->chipName(), chip->rate(),
                sound.bufferFrames());
    measurePlays(sound, 100, 60, false, "the device playing");
    measurePlays(sound, 10, 1300, true, "after the chip has rested 1.3 s");
}

// ------------------------------------------------------- the clicks

void benchClicks(const char* self) {
    if (run("command -v xdotool >/dev/null") != 0) {
        std::printf("clicks: needs xdotool\n");
        return;
    }
    std::printf("clicks faster than the editor reads them:\n");
    {
        Child child = startChild(self, "editor", "clicks");
        waitFor(child, "frame");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Window w = findWindow();
        // 20 clicks in a second on the right arrow of Modulator Attack.
        run("xdotool mousemove --window " + w.id + " " + w.at(420, 270));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run("xdotool click --repeat 20 --delay 50 1");
        int64_t lastClick = nowNs();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        run("xdotool key Escape");
        int64_t end;
        std::vector<int64_t> presses = collect(child, "press", "end", &end);
        endChild(child);
        size_t late = 0;
        int64_t lastPress = lastClick;
        for (int64_t p : presses) {
            lastPress = std::max(lastPress, p);
            if (p > lastClick) ++late;
        }
        std::printf(
            "  20 clicks in a second on an arrow: %zu reads gave the button, the last %.0f ms after the "
            "last click (%zu of them after it)\n",
            presses.size(), static_cast<double>(lastPress - lastClick) / 1e6, late);
    }
    {
        Child child = startChild(self, "editor", "clicks");
        waitFor(child, "frame");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Window w = findWindow();
        // 100 clicks anywhere below the menu bar and the Fx number: no box
        // opens; then Esc.
        std::mt19937 random(3);
        std::string command = "xdotool";
        for (int i = 0; i < 100; ++i) {
            int x = static_cast<int>(random() % 640), y = 200 + static_cast<int>(random() % 280);
            command += " mousemove --window " + w.id + " " + w.at(x, y) + " click 1 sleep 0.01";
        }
        run(command);
        run("xdotool key Escape");
        int64_t esc = nowNs();
        int64_t end;
        collect(child, "press", "end", &end);
        endChild(child);
        int64_t gone = nowNs();
        std::printf("  100 quick clicks, then Esc: the editor ended %.0f ms after Esc, the process %.0f ms\n",
                    static_cast<double>(end - esc) / 1e6, static_cast<double>(gone - esc) / 1e6);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 6 && std::strcmp(argv[1], "--child") == 0) {
        int fd = std::atoi(argv[4]);
        if (std::strcmp(argv[2], "minimal") == 0) return runMinimal(fd, argv[3], std::atoi(argv[5]));
        return runChild(fd, argv[3]);
    }

    if (std::getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        std::printf("needs a display: run it under xvfb-run -a -s \"-screen 0 1280x1024x24\"\n");
        return 0;
    }
    std::vector<std::string> modes;
    for (int i = 1; i < argc; ++i) modes.push_back(argv[i]);
    if (modes.empty()) modes = {"start", "idle", "response", "clicks"};
    for (const auto& m : modes) {
        if (m == "start")
            benchStart("/proc/self/exe");
        else if (m == "idle")
            benchIdle("/proc/self/exe");
        else if (m == "clicks")
            benchClicks("/proc/self/exe");
        else if (m == "response") {
            SDL_Init(0);
            benchResponse();
            SDL_Quit();
        }
        std::fflush(stdout);
    }
    return 0;
}
