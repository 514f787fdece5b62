import quelt.midp.tck.TestCase;

/**
 * A test the harness runs: it checks the square its descriptor asks for, and that the
 * classes of both JARs of a test run are at hand (its own and the harness's).
 */
public class TckAgentCase extends TestCase {
    protected String check() throws Exception {
        int operand = Integer.parseInt(getAppProperty("Tck-Operand"));
        int square = Integer.parseInt(getAppProperty("Tck-Square"));
        if (operand * operand != square) {
            return operand + " squared is not " + square;
        }
        // the harness's own agent class, from the other JAR
        Class.forName("quelt.midp.tck.TCK");
        return null;
    }
}
