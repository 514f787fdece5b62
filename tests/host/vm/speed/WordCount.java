// Text work as a MIDlet does it: lines cut into words, words lower-cased, counted in a
// Hashtable, the most frequent found, and a report built in a StringBuffer.
import java.util.Enumeration;
import java.util.Hashtable;

public class WordCount {
    static final String[] WORDS = {"Alpha", "beta", "Gamma", "delta", "epsilon", "zeta", "Eta", "theta", "iota",
                                   "kappa", "Lambda", "mu", "nu", "xi", "omicron", "pi", "rho", "Sigma", "tau",
                                   "upsilon", "phi", "chi", "psi", "omega"};

    static String makeLine(int n) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < 12; i++) {
            if (i > 0) b.append(i % 5 == 0 ? ", " : " ");
            b.append(WORDS[(n * 7 + i * i + n / 3) % WORDS.length]);
            if ((n + i) % 9 == 0) b.append(n % 100);
        }
        b.append('.');
        return b.toString();
    }

    static int countLine(String line, Hashtable counts) {
        int words = 0, start = -1;
        for (int i = 0; i <= line.length(); i++) {
            char c = i < line.length() ? line.charAt(i) : ' ';
            boolean letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (letter && start < 0) start = i;
            if (!letter && start >= 0) {
                String word = line.substring(start, i).toLowerCase();
                Integer old = (Integer) counts.get(word);
                counts.put(word, new Integer(old == null ? 1 : old.intValue() + 1));
                words++;
                start = -1;
            }
        }
        return words;
    }

    public static void main(String[] args) {
        int lines = args.length > 0 ? Integer.parseInt(args[0]) : 400;
        Hashtable counts = new Hashtable();
        int words = 0, longest = 0;
        for (int n = 0; n < lines; n++) {
            String line = makeLine(n);
            if (line.length() > longest) longest = line.length();
            words += countLine(line, counts);
        }
        String best = null;
        int bestCount = 0, sum = 0;
        for (Enumeration e = counts.keys(); e.hasMoreElements();) {
            String w = (String) e.nextElement();
            int c = ((Integer) counts.get(w)).intValue();
            sum += c * w.hashCode();
            if (c > bestCount || (c == bestCount && w.compareTo(best) < 0)) {
                best = w;
                bestCount = c;
            }
        }
        StringBuffer report = new StringBuffer();
        report.append("words ").append(words).append(" distinct ").append(counts.size());
        report.append(" longest ").append(longest).append(" top ").append(best).append('=').append(bestCount);
        report.append(" sum ").append(sum);
        System.out.println(report.toString());
    }
}
