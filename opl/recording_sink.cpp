#include "opl/recording_sink.h"

#include <cstdio>
#include <memory>

std::string writesAsText(const std::vector<OplWrite>& writes) {
    std::string text;
    char line[8];
    for (const OplWrite& w : writes) {
        std::snprintf(line, sizeof line, "%02X %02X\n", w.reg, w.value);
        text += line;
    }
    return text;
}

void RecordingSink::finish() {
    if (path.empty() || written) return;
    written = true;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        const std::string text = writesAsText(writes);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

std::string RecordingSink::describe() const { return path.empty() ? "a recording" : "a recording into " + path; }

std::unique_ptr<OplSink> makeRecordingSink(const std::string& file, std::string* error) {
    if (file.empty()) {
        *error = "record: needs a file name";
        return nullptr;
    }
    return std::make_unique<RecordingSink>(file);
}
