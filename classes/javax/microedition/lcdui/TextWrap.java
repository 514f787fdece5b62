package javax.microedition.lcdui;

/** Breaks a text into lines of at most a width: at line feeds, after spaces, or inside a word too long. */
final class TextWrap {
    private TextWrap() {
    }

    /**
     * The number of lines; when out is given, the start and end of line i go to
     * out[2 i] and out[2 i + 1] (line feeds and the spaces a line breaks at left out).
     */
    static int lines(String s, Font f, int width, int[] out) {
        int n = 0;
        int len = s.length();
        int start = 0;
        while (start <= len) {
            int para = s.indexOf('\n', start);
            if (para < 0) {
                para = len;
            }
            int from = start;
            do {
                int end = fit(s, f, from, para, width);
                if (out != null) {
                    out[2 * n] = from;
                    out[2 * n + 1] = end;
                }
                n++;
                from = end;
                while (from < para && s.charAt(from) == ' ') {
                    from++;
                }
            } while (from < para);
            start = para + 1;
        }
        return n;
    }

    /**
     * Where the line that starts at from ends: at the last space that fits, or after as
     * many characters as fit (one at least). Only the line and the character after it are
     * measured, so a long paragraph costs its length, not its length times its lines.
     */
    private static int fit(String s, Font f, int from, int to, int width) {
        int used = 0;
        int lastSpace = -1;
        int i = from;
        while (i < to) {
            char c = s.charAt(i);
            int cw = f.charWidth(c);
            if (used + cw > width) {
                break;
            }
            if (c == ' ') {
                lastSpace = i;
            }
            used += cw;
            i++;
        }
        if (i == to) {
            return to;
        }
        if (s.charAt(i) == ' ') {
            return i;
        }
        if (lastSpace > from) {
            return lastSpace;
        }
        return Math.max(i, from + 1);
    }
}
