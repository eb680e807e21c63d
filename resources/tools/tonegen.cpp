// Writes an alarm sound: a few short sine beeps as 16-bit mono PCM WAV at 22050 Hz.
//   tonegen out.wav <first Hz> <second Hz> <beeps>
// Beeps alternate between the two pitches; each lasts 150 ms with 70 ms of silence after it,
// and fades in and out over 10 ms so that it does not click.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int kRate = 22050;
const int kBeepMs = 150;
const int kGapMs = 70;
const int kFadeMs = 10;
const double kAmplitude = 0.45 * 32767;

void put16(std::vector<unsigned char> &out, uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void put32(std::vector<unsigned char> &out, uint32_t v)
{
    put16(out, static_cast<uint16_t>(v & 0xffff));
    put16(out, static_cast<uint16_t>(v >> 16));
}

void putTag(std::vector<unsigned char> &out, const char *tag)
{
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: tonegen out.wav firstHz secondHz beeps\n");
        return 2;
    }
    const double pitch[2] = {std::atof(argv[2]), std::atof(argv[3])};
    const int beeps = std::atoi(argv[4]);
    // Pitches must lie below half the sample rate, 11025 Hz by integer division, which is why the
    // message names 11024. atof and atoi return 0 for text that is not a number, and this check
    // rejects that.
    if (pitch[0] <= 0 || pitch[1] <= 0 || pitch[0] >= kRate / 2 || pitch[1] >= kRate / 2 || beeps < 1
        || beeps > 20) {
        std::fprintf(stderr, "tonegen: pitches must lie in 1..%d Hz, beeps in 1..20\n", kRate / 2 - 1);
        return 2;
    }

    // At 22050 Hz the integer division truncates: a beep is 3307 samples (from 3307.5), a gap 1543
    // samples, and a fade 220 samples.
    const int beepSamples = kRate * kBeepMs / 1000;
    const int gapSamples = kRate * kGapMs / 1000;
    const int fadeSamples = kRate * kFadeMs / 1000;
    const double pi = std::acos(-1.0);
    std::vector<int16_t> samples;
    for (int b = 0; b < beeps; ++b) {
        // b % 2 alternates the pitches: beeps 0, 2 and 4 use the first pitch, and beeps 1 and 3
        // use the second.
        const double hz = pitch[b % 2];
        for (int i = 0; i < beepSamples; ++i) {
            double gain = 1.0;
            // The gain rises linearly from 0 to 1 over the first 220 samples, stays at 1, then
            // falls over the last samples; the final sample, 3306, gets 1/220.
            if (i < fadeSamples)
                gain = double(i) / fadeSamples;
            else if (beepSamples - i < fadeSamples)
                gain = double(beepSamples - i) / fadeSamples;
            // i counts from the start of each beep, so the phase restarts at 0 for every beep. The
            // peak is 0.45 of full scale, about 14745.
            samples.push_back(static_cast<int16_t>(std::lround(kAmplitude * gain * std::sin(2 * pi * hz * i / kRate))));
        }
        // Silence follows every beep, the last one included, so the file ends with a gap.
        samples.insert(samples.end(), gapSamples, 0);
    }

    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<unsigned char> out;
    putTag(out, "RIFF");
    // The RIFF size counts everything after its own 8 bytes: the 36 header bytes plus the data.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, kRate);
    // The byte rate is the rate times 2 bytes per mono 16-bit sample; block align is 2 and bits
    // per sample 16.
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (int16_t s : samples)
        put16(out, static_cast<uint16_t>(s));

    const std::string path = argv[1];
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "tonegen: cannot write %s\n", path.c_str());
        return 1;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The result is 1 when the write was short or fclose fails, so a partly written file is
    // reported.
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
