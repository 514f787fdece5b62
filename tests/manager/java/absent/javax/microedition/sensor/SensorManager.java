package javax.microedition.sensor;

/** Compiled against only: the suite that uses it is packed without it. */
public class SensorManager {
    public static Object[] findSensors(String quantity, String contextType) {
        return null;
    }
}
