package quelt.cldc.io.j2me.http;

/** HTTP dates ("Sun, 06 Nov 1994 08:49:37 GMT" and the RFC 850 form) to milliseconds. */
final class HttpDate {
    private static final String MONTHS = "JanFebMarAprMayJunJulAugSepOctNovDec";

    private HttpDate() {
    }

    /** Milliseconds since 1970, or -1 when the text is not a date of these forms. */
    static long parse(String text) {
        try {
            int comma = text.indexOf(',');
            String s = (comma >= 0 ? text.substring(comma + 1) : text).trim().replace('-', ' ');
            int[] p = new int[6];
            int at = 0;
            int field = 0;
            while (field < 6 && at < s.length()) {
                while (at < s.length() && (s.charAt(at) == ' ' || s.charAt(at) == ':')) {
                    at++;
                }
                int start = at;
                while (at < s.length() && s.charAt(at) != ' ' && s.charAt(at) != ':') {
                    at++;
                }
                String word = s.substring(start, at);
                if (field == 1) {
                    int m = MONTHS.indexOf(word);
                    if (m < 0 || m % 3 != 0) {
                        return -1;
                    }
                    p[1] = m / 3 + 1;
                } else {
                    p[field] = Integer.parseInt(word);
                }
                field++;
            }
            if (field < 6) {
                return -1;
            }
            int year = p[2] < 100 ? p[2] + (p[2] < 70 ? 2000 : 1900) : p[2];
            return ((daysFromCivil(year, p[1], p[0]) * 24L + p[3]) * 60 + p[4]) * 60000L + p[5] * 1000L;
        } catch (RuntimeException e) {
            return -1;
        }
    }

    private static long daysFromCivil(int y, int m, int d) {
        y -= m <= 2 ? 1 : 0;
        long era = (y >= 0 ? y : y - 399) / 400;
        long yoe = y - era * 400;
        long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe - 719468;
    }
}
