#include "host/audio_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/host_file.h"

namespace {

// A growing memory file for libsndfile's virtual I/O.
struct MemoryFile {
    std::string data;
    sf_count_t position = 0;
};

sf_count_t memoryLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->data.size()); }

sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    MemoryFile* f = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? f->position
                                           : static_cast<sf_count_t>(f->data.size());
    if (base + offset < 0) return -1;
    f->position = base + offset;
    return f->position;
}

sf_count_t memoryRead(void* ptr, sf_count_t count, void* user) {
    MemoryFile* f = static_cast<MemoryFile*>(user);
    sf_count_t size = static_cast<sf_count_t>(f->data.size());
    if (f->position >= size) return 0;
    sf_count_t n = std::min(count, size - f->position);
    std::memcpy(ptr, f->data.data() + f->position, static_cast<size_t>(n));
    f->position += n;
    return n;
}

sf_count_t memoryWrite(const void* ptr, sf_count_t count, void* user) {
    MemoryFile* f = static_cast<MemoryFile*>(user);
    size_t end = static_cast<size_t>(f->position + count);
    if (end > f->data.size()) f->data.resize(end);
    std::memcpy(f->data.data() + f->position, ptr, static_cast<size_t>(count));
    f->position += count;
    return count;
}

sf_count_t memoryTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

// Why libsndfile could not open a file, in this program's words: its own
// text ("Format not recognised.") reads as a sentence of another program.
std::string openError(SNDFILE* sf) {
    if (sf_error(sf) == SF_ERR_UNRECOGNISED_FORMAT)
        return "not a sound file (WAV, FLAC, Ogg, AIFF or another that libsndfile reads)";
    std::string detail = sf_strerror(sf);
    while (!detail.empty() && (detail.back() == '.' || detail.back() == ' ' || detail.back() == '\n'))
        detail.pop_back();
    return "a sound file libsndfile cannot read (" + detail + ")";
}

}  // namespace

bool encodeWavMono16(const std::vector<int16_t>& samples, int rateHz, std::string* bytes, std::string* error) {
    return encodeWavMono(samples, rateHz, 16, bytes, error);
}

bool encodeWavMono(const std::vector<int16_t>& samples, int rateHz, int bits, std::string* bytes, std::string* error) {
    SF_VIRTUAL_IO io = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    MemoryFile file;
    SF_INFO info = {};
    info.samplerate = rateHz;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | (bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (sf == nullptr) {
        if (error) *error = sf_strerror(nullptr);
        return false;
    }
    // libsndfile keeps the top 8 bits of a sample for an 8-bit file: each is
    // first rounded to the nearest multiple of 256.
    std::vector<int16_t> rounded;
    if (bits == 8) {
        rounded.reserve(samples.size());
        for (int16_t v : samples)
            rounded.push_back(static_cast<int16_t>(std::clamp((v + 128 + 32768) / 256 * 256 - 32768, -32768, 32512)));
    }
    const std::vector<int16_t>& out = bits == 8 ? rounded : samples;
    sf_count_t frames = static_cast<sf_count_t>(out.size());
    bool ok = sf_write_short(sf, out.data(), frames) == frames;
    if (!ok && error) *error = sf_strerror(sf);
    if (sf_close(sf) != 0 && ok) {
        ok = false;
        if (error) *error = "libsndfile could not finish the file";
    }
    if (ok) *bytes = std::move(file.data);
    return ok;
}

bool readAudioFileInPieces(const std::string& path, AudioClip* clip, size_t piece,
                           const std::function<void(const float* mono, size_t frames)>& each, std::string* error) {
    // Opened without waiting (a FIFO with no writer would hold the open for
    // ever), and only a plain file is read.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = hostErrorText(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = S_ISDIR(st.st_mode) ? "is a directory" : "not a plain file";
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    SF_INFO info = {};
    SNDFILE* sf = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (sf == nullptr) {
        if (error) *error = openError(nullptr);
        close(fd);
        return false;
    }
    clip->rateHz = info.samplerate;
    clip->channels = info.channels;
    clip->wav = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_S8: clip->bitsPerSample = 8; break;
    case SF_FORMAT_PCM_16: clip->bitsPerSample = 16; break;
    case SF_FORMAT_PCM_24: clip->bitsPerSample = 24; break;
    case SF_FORMAT_PCM_32: clip->bitsPerSample = 32; break;
    default: clip->bitsPerSample = 0;
    }
    clip->mono.clear();
    piece = std::max<size_t>(1, piece);
    const size_t channels = static_cast<size_t>(std::max(1, info.channels));
    std::vector<float> frames(piece * channels), mono(piece);
    for (;;) {
        sf_count_t got = sf_readf_float(sf, frames.data(), static_cast<sf_count_t>(piece));
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i) {
            float sum = 0;
            for (size_t c = 0; c < channels; ++c) sum += frames[static_cast<size_t>(i) * channels + c];
            mono[static_cast<size_t>(i)] = sum / static_cast<float>(channels);
        }
        each(mono.data(), static_cast<size_t>(got));
    }
    sf_close(sf);
    close(fd);
    return true;
}

bool readAudioFile(const std::string& path, AudioClip* clip, std::string* error) {
    std::vector<float> mono;
    if (!readAudioFileInPieces(
            path, clip, 65536, [&](const float* piece, size_t n) { mono.insert(mono.end(), piece, piece + n); }, error))
        return false;
    clip->mono = std::move(mono);
    return true;
}
