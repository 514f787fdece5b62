import java.util.TimeZone;

/** Prints the default zone; exits 1 when it is not the one named by the argument. */
public class DefaultZone {
    public static void main(String[] args) {
        String id = TimeZone.getDefault().getID();
        System.out.println("default " + id);
        if (!id.equals(args[0])) {
            System.out.println("expected " + args[0]);
            System.exit(1);
        }
    }
}
