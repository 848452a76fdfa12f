/*
 * Plays sound files, either on the calling thread or from an opened handle on a thread of its own.
 * Both ways decode the whole file into memory first and then feed it to the device in small
 * pieces. An opened sound owns its samples, its player thread and a stop flag; the thread borrows
 * the other two, so it is joined before they are freed or played again.
 */
#include "PathRules.h"
#include "ShellLib.h"
#include "WideText.h"

#include <alsa/asoundlib.h>
#include <sndfile.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// Sound files are decoded by libsndfile and played through ALSA's default
// device. A sound opened without a device fails, and the caller goes on silently.

namespace {

const HRESULT kFail = HRESULT(0x80004005u);
const HRESULT kInvalidArgument = HRESULT(0x80070057u);

struct Samples {
    std::vector<short> data; // interleaved
    int channels = 0;
    int rate = 0;
};

struct OpenedSound {
    Samples samples;
    std::thread player;
    std::atomic<bool> stop{false};
};

// Fills samples with 16-bit data whatever the file's own format is. A null or empty path fails
// like an unreadable file.
bool load(LPCWSTR path, Samples &samples)
{
    if (!path || !*path)
        return false;
    const std::string name = PathRules::resolve(WideText::toUtf8(path));
    SF_INFO info = {};
    SNDFILE *file = sf_open(name.c_str(), SFM_READ, &info);
    if (!file)
        return false;
    // Later code divides by the channel count and multiplies by the frame count, so neither may be
    // zero or negative where that would break.
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        sf_close(file);
        return false;
    }
    samples.channels = info.channels;
    samples.rate = info.samplerate;
    samples.data.resize(size_t(info.frames) * size_t(info.channels));
    const sf_count_t read = sf_readf_short(file, samples.data.data(), info.frames);
    // The header's frame count can exceed what is decoded, so the rest is cut off: 900 of 1000
    // stereo frames leave 1800 shorts out of 2000.
    samples.data.resize(size_t(read < 0 ? 0 : read) * size_t(info.channels));
    sf_close(file);
    return true;
}

void quietAlsaError(const char *, int, const char *, int, const char *, ...)
{
}

bool deviceAvailable()
{
    // A machine without a sound card is normal here: the open fails silently.
    static const bool quiet = snd_lib_error_set_handler(quietAlsaError) == 0;
    (void)quiet;
    snd_pcm_t *pcm = nullptr;
    // Only a probe. The non-blocking mode makes a busy device fail at once instead of holding up
    // the caller.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return false;
    snd_pcm_close(pcm);
    return true;
}

bool play(const Samples &samples, const std::atomic<bool> *stop)
{
    snd_pcm_t *pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return false;
    // The last two arguments allow ALSA to resample and ask for a latency of 100000 microseconds,
    // a tenth of a second.
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(samples.channels),
                           unsigned(samples.rate), 1, 100000)
        < 0) {
        snd_pcm_close(pcm);
        return false;
    }
    // ALSA counts frames, one sample per channel, while the vector counts single samples.
    const snd_pcm_uframes_t total = samples.data.size() / size_t(samples.channels);
    snd_pcm_uframes_t done = 0;
    bool failed = false;
    while (done < total && !(stop && *stop)) {
        // Small pieces keep the stop flag responsive: 1024 frames at 44100 Hz last about 23 ms.
        const snd_pcm_uframes_t chunk = std::min<snd_pcm_uframes_t>(total - done, 1024);
        snd_pcm_sframes_t written =
            snd_pcm_writei(pcm, samples.data.data() + done * size_t(samples.channels), chunk);
        // A successful recovery from an underrun or a suspend returns 0, so done stays put and the
        // same piece is written again.
        if (written < 0)
            written = snd_pcm_recover(pcm, int(written), 1);
        if (written < 0) {
            failed = true;
            break;
        }
        done += snd_pcm_uframes_t(written);
    }
    // Stopping throws away what is still queued. Otherwise drain waits for it to be heard, which
    // is why SndPlaySync returns after the sound's end.
    if (stop && *stop)
        snd_pcm_drop(pcm);
    else if (!failed)
        snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return !failed;
}

void stopPlayer(OpenedSound &sound)
{
    // A player that has run to its end is still joinable and is collected here as well; one that
    // was never started is not.
    if (!sound.player.joinable())
        return;
    sound.stop = true;
    sound.player.join();
    // Cleared only after the join, so the old player cannot miss it and the next one does not stop
    // at once.
    sound.stop = false;
}

} // namespace

extern "C" HRESULT SndPlaySync(LPCWSTR path, DWORD)
{
    Samples samples;
    if (!load(path, samples))
        return kFail;
    return play(samples, nullptr) ? S_OK : kFail;
}

extern "C" HRESULT SndOpen(LPCWSTR path, HSOUND *sound)
{
    if (!sound)
        return kInvalidArgument;
    *sound = nullptr;
    auto opened = std::make_unique<OpenedSound>();
    // The device is tried here because SndPlayAsync cannot report a failure from its thread. On
    // failure the unique_ptr frees the samples.
    if (!load(path, opened->samples) || !deviceAvailable())
        return kFail;
    *sound = opened.release();
    return S_OK;
}

extern "C" HRESULT SndPlayAsync(HSOUND handle, DWORD)
{
    auto *sound = static_cast<OpenedSound *>(handle);
    if (!sound)
        return kInvalidArgument;
    // A sound started again begins anew.
    stopPlayer(*sound);
    // Assigning to a thread that is still joinable would end the process, so the old one must have
    // been joined. S_OK says only that the thread was started.
    sound->player = std::thread([sound] { play(sound->samples, &sound->stop); });
    return S_OK;
}

extern "C" HRESULT SndClose(HSOUND handle)
{
    auto *sound = static_cast<OpenedSound *>(handle);
    if (!sound)
        return kInvalidArgument;
    stopPlayer(*sound);
    delete sound;
    return S_OK;
}
