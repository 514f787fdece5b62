/**
 * Texts as the test MIDlets print them: line ends and characters beyond ASCII written
 * out, so that a text's every character shows on its one output line.
 */
final class Shown {
    private Shown() {}

    static String escape(String s) {
        StringBuffer out = new StringBuffer();
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c == '\n') {
                out.append("\\n");
            } else if (c == '\r') {
                out.append("\\r");
            } else if (c > 126) {
                out.append("\\u").append(Integer.toHexString(c));
            } else {
                out.append(c);
            }
        }
        return out.toString();
    }
}
