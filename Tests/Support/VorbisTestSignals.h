#pragma once
// Ogg Vorbis test signals, encoded with libvorbisenc: a tone as one logical stream (streams put end
// to end make a chained file). The suites that include this link vorbisenc.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <vector>

namespace audiotest
{
// `frames` of a 440 Hz tone at `amplitude` on every channel; empty when the encoder refuses the setup.
inline std::vector<unsigned char> VorbisTone(int channels, int serial, int frames, float amplitude = 0.25f, int rate = 48000)
{
    std::vector<unsigned char> bytes;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.3f) != 0)
    {
        vorbis_info_clear(&info);
        return bytes;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    auto take = [&](ogg_page& p) {
        bytes.insert(bytes.end(), p.header, p.header + p.header_len);
        bytes.insert(bytes.end(), p.body, p.body + p.body_len);
    };
    while (ogg_stream_flush(&stream, &page) != 0)
        take(page);
    bool ended = false;
    auto drain = [&]() {
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            {
                ogg_stream_packetin(&stream, &packet);
                while (!ended && ogg_stream_pageout(&stream, &page) != 0)
                {
                    take(page);
                    ended = ogg_page_eos(&page) != 0;
                }
            }
        }
    };
    // In pieces, so that long tones need no buffer of their whole length.
    for (int at = 0; at < frames; at += 4096)
    {
        const int n = frames - at < 4096 ? frames - at : 4096;
        float** buffer = vorbis_analysis_buffer(&dsp, n);
        for (int c = 0; c < channels; ++c)
            for (int f = 0; f < n; ++f)
                buffer[c][f] = amplitude * std::sin(2.0f * 3.14159265f * 440.0f * float((at + f) % rate) / float(rate));
        vorbis_analysis_wrote(&dsp, n);
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        take(page);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return bytes;
}
} // namespace audiotest
