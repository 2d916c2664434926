// velmont-soundgen WAVE TEMPO NOTES OUT.wav
//
// Writes a mono 44100 Hz 16-bit WAV file of a tune: NOTES is a list of
// note names separated by spaces ("C4", "F#5", "Bb3", "-" for a rest), each
// an eighth note at TEMPO beats per minute; "C4*3" holds a note for three
// eighths. WAVE is sine, square, triangle or noise. Each note has a short
// attack and a decay, so tunes and effects sound plucked rather than buzzing.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The mixer plays at 44.1 kHz: content at its rate is not resampled while it plays.
constexpr int kRate = 44100;

// A whole decimal number in min..max, or -1.
int parseCount(const char* text, int min, int max) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < min || v > max) return -1;
    return static_cast<int>(v);
}

struct Note {
    std::optional<double> frequency; // none: a rest
    int eighths = 1;
};

std::optional<Note> parseNote(const std::string& word) {
    Note note;
    std::string name = word;
    if (const auto star = word.find('*'); star != std::string::npos) {
        name = word.substr(0, star);
        const int n = parseCount(word.c_str() + star + 1, 1, 64);
        if (n < 0) return std::nullopt;
        note.eighths = n;
    }
    if (name == "-") return note;
    static const char* kLetters = "C D EF G A B";
    if (name.size() < 2) return std::nullopt;
    const char* at = std::strchr(kLetters, name[0]);
    if (!at || name[0] == ' ') return std::nullopt;
    int semitone = static_cast<int>(at - kLetters);
    size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') return std::nullopt;
    const int midi = (name[i] - '0' + 1) * 12 + semitone;
    note.frequency = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return note;
}

double wave(const std::string& kind, double phase, std::mt19937& noise) {
    const double cycle = phase - std::floor(phase);
    if (kind == "square") return cycle < 0.5 ? 0.6 : -0.6;
    if (kind == "triangle") return 4.0 * std::abs(cycle - 0.5) - 1.0;
    if (kind == "noise") return std::uniform_real_distribution<double>(-1.0, 1.0)(noise);
    return std::sin(2.0 * std::numbers::pi * cycle);
}

void put16(std::ofstream& out, uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out.write(b, 2);
}

void put32(std::ofstream& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: velmont-soundgen sine|square|triangle|noise TEMPO \"NOTES\" OUT.wav\n");
        return 2;
    }
    const std::string kind = argv[1];
    if (kind != "sine" && kind != "square" && kind != "triangle" && kind != "noise") {
        std::fprintf(stderr, "velmont-soundgen: unknown wave '%s'\n", kind.c_str());
        return 2;
    }
    const int tempo = parseCount(argv[2], 20, 2000);
    if (tempo < 0) {
        std::fprintf(stderr, "velmont-soundgen: tempo must be 20..2000\n");
        return 2;
    }
    std::vector<Note> notes;
    std::istringstream words(argv[3]);
    for (std::string word; words >> word;) {
        auto note = parseNote(word);
        if (!note) {
            std::fprintf(stderr, "velmont-soundgen: bad note '%s'\n", word.c_str());
            return 2;
        }
        notes.push_back(*note);
    }
    if (notes.empty()) {
        std::fprintf(stderr, "velmont-soundgen: no notes\n");
        return 2;
    }

    const double eighth = 30.0 / tempo; // seconds
    std::vector<int16_t> samples;
    std::mt19937 noise(7);
    for (const Note& note : notes) {
        const auto length = static_cast<size_t>(eighth * note.eighths * kRate);
        for (size_t i = 0; i < length; ++i) {
            double v = 0;
            if (note.frequency) {
                const double t = static_cast<double>(i) / kRate;
                const double attack = std::min(1.0, t / 0.01);
                const double decay = std::exp(-2.5 * t / (eighth * note.eighths));
                v = 0.45 * attack * decay * wave(kind, *note.frequency * t, noise);
            }
            samples.push_back(static_cast<int16_t>(std::lround(v * 32767.0)));
        }
    }

    std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    for (const int16_t s : samples)
        put16(out, static_cast<uint16_t>(s));
    out.close();
    if (!out) {
        std::fprintf(stderr, "velmont-soundgen: cannot write '%s'\n", argv[4]);
        return 1;
    }
    return 0;
}
