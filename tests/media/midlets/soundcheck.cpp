// Reads the mix SDL's disk audio driver wrote (interleaved stereo, signed 16-bit, at the
// mixer's rate) and counts the sounds in it: runs of milliseconds that hold a sample
// louder than a threshold, apart from each other by at least 20 quiet milliseconds. Exit
// 0 when there are at least as many as asked, 1 when fewer, 2 on bad use.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: movane-soundcheck <raw file> <rate> <sounds at least>\n");
        return 2;
    }
    FILE* f = fopen(argv[1], "rb");
    if (f == nullptr) {
        fprintf(stderr, "movane-soundcheck: cannot open %s\n", argv[1]);
        return 2;
    }
    const long rate = atol(argv[2]);
    const long wanted = atol(argv[3]);
    if (rate < 1000 || wanted < 0) {
        fclose(f);
        return 2;
    }
    const long frames = rate / 1000;  // a millisecond
    const int threshold = 256;
    const long gap = 20;
    long total = 0, sounds = 0, quiet = gap, inMs = 0;
    bool loud = false;
    int16_t block[2 * 4096];
    size_t n;
    printf("sounds at ms:");
    while ((n = fread(block, 4, 4096, f)) > 0) {
        for (size_t i = 0; i < 2 * n; i++) {
            int v = block[i];
            if (v > threshold || v < -threshold) loud = true;
            if (i % 2 == 1 && ++inMs == frames) {
                if (loud) {
                    if (quiet >= gap) {
                        sounds++;
                        printf(" %ld", total);
                    }
                    quiet = 0;
                } else {
                    quiet++;
                }
                total++;
                inMs = 0;
                loud = false;
            }
        }
    }
    fclose(f);
    printf("; %ld sounds in %ld ms\n", sounds, total);
    return sounds >= wanted ? 0 : 1;
}
