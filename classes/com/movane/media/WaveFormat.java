package com.movane.media;

/** Why WAVE content was refused, in words, from its format chunk. */
final class WaveFormat {
    private static final int PCM = 1;
    private static final int ADPCM = 2;
    private static final int FLOAT = 3;
    private static final int IMA_ADPCM = 0x11;

    private WaveFormat() {
    }

    private static int le(byte[] b, int at, int bytes) {
        int v = 0;
        for (int i = bytes - 1; i >= 0; i--) {
            v = v << 8 | (b[at + i] & 0xFF);
        }
        return v;
    }

    /** The reason the device refuses the content, naming its format. */
    static String refusal(byte[] data) {
        if (data == null || data.length < 12) {
            return "the content is not valid";
        }
        // chunks from the first after "WAVE", each at an even offset
        for (long at = 12; at + 8 <= data.length;) {
            int size = le(data, (int) at + 4, 4);
            if (data[(int) at] == 'f' && data[(int) at + 1] == 'm' && data[(int) at + 2] == 't'
                && data[(int) at + 3] == ' ') {
                int f = (int) at + 8;
                if (size < 16 || f + 16 > data.length) {
                    return "the format chunk is too short";
                }
                int tag = le(data, f, 2);
                int channels = le(data, f + 2, 2);
                int rate = le(data, f + 4, 4);
                int byteRate = le(data, f + 8, 4);
                int blockAlign = le(data, f + 12, 2);
                int bits = le(data, f + 14, 2);
                String kind = tag == PCM ? "PCM" : tag == FLOAT ? "floating-point samples"
                    : tag == ADPCM || tag == IMA_ADPCM ? "ADPCM-compressed samples" : "format tag " + tag;
                return "its format is not supported (" + kind + "; channels " + channels + ", rate " + rate
                    + " Hz, " + byteRate + " bytes a second, bits " + bits + ", block align " + blockAlign + ")";
            }
            at += 8 + (size & 0xFFFFFFFFL) + (size & 1);
        }
        return "the content is not valid";
    }
}
